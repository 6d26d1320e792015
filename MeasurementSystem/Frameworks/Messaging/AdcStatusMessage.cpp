#include "Frameworks/Messaging/AdcStatusMessage.h"

AdcStatusMessage::AdcStatusMessage()
{
    m_dataType = ADC_STATUS_MESSAGE;
}

MessageBase* AdcStatusMessage::Clone() const
{
    auto* copy = new AdcStatusMessage;
    copy->Copy(*this);
    copy->m_adcStatusInfo = m_adcStatusInfo;
    return copy;
}
