/*
 * Tags the timer's expiry message and sends it, setting the address before Send.
 */
#include "Frameworks/Messaging/TimerCompleteMessage.h"

TimerCompleteMessage::TimerCompleteMessage()
{
    m_dataType = TIMER_COMPLETION_DATA_MESSAGE;
}

bool TimerCompleteMessage::SendToTestInterface()
{
    AddressStraightTo(Controller::TestInterface);
    return Send();
}
