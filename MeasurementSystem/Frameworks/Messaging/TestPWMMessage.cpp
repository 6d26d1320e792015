/*
 * Sets the data type that tells this message from other data messages.
 */
#include "Frameworks/Messaging/TestPWMMessage.h"

TestPWMMessage::TestPWMMessage()
{
    m_dataType = TEST_PWM_DATA_MESSAGE;
}

