#include "Frameworks/Messaging/PeriodicHardwareTestMessage.h"

PeriodicHardwareTestMessage::PeriodicHardwareTestMessage()
{
    m_dataType = PERIODIC_HARDWARE_TEST_DATA_MESSAGE;
}

MessageBase* PeriodicHardwareTestMessage::Clone() const
{
    auto* copy = new PeriodicHardwareTestMessage;
    copy->Copy(*this);
    copy->m_testId = m_testId;
    copy->m_result = m_result;
    return copy;
}
