#include "Frameworks/Messaging/AckTimerExpiredMessage.h"

AckTimerExpiredMessage::AckTimerExpiredMessage()
{
    m_dataType = ACK_TIMER_EXPIRED_DATA_MESSAGE;
}

MessageBase* AckTimerExpiredMessage::Clone() const
{
    auto* copy = new AckTimerExpiredMessage;
    copy->Copy(*this);
    copy->m_value = m_value;
    return copy;
}

bool AckTimerExpiredMessage::SendToSystemMonitor()
{
    SetDestinationById(Controller::SystemMonitor);
    SetSourceById(Controller::SystemMonitor);
    return Send();
}
