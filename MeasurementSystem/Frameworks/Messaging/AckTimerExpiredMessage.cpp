/*
 * Tags the message as a timer expiry and addresses it directly before sending.
 */
#include "Frameworks/Messaging/AckTimerExpiredMessage.h"

AckTimerExpiredMessage::AckTimerExpiredMessage()
{
    m_dataType = ACK_TIMER_EXPIRED_DATA_MESSAGE;
}

bool AckTimerExpiredMessage::SendToSystemMonitor()
{
    AddressStraightTo(Controller::SystemMonitor);
    return Send();
}
