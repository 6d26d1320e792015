#include "Frameworks/Messaging/TimerCompleteMessage.h"

TimerCompleteMessage::TimerCompleteMessage()
{
    m_dataType = TIMER_COMPLETION_DATA_MESSAGE;
}

MessageBase* TimerCompleteMessage::Clone() const
{
    auto* copy = new TimerCompleteMessage;
    copy->Copy(*this);
    copy->m_timeout = m_timeout;
    copy->m_time = m_time;
    copy->m_tag = m_tag;
    return copy;
}

bool TimerCompleteMessage::SendToTestInterface()
{
    SetDestinationById(Controller::TestInterface);
    SetSourceById(Controller::TestInterface);
    return Send();
}
