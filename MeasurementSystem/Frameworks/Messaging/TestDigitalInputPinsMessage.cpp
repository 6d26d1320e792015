/*
 * Sets the data type that tells this message from other data messages.
 */
#include "Frameworks/Messaging/TestDigitalInputPinsMessage.h"

TestDigitalInputPinsMessage::TestDigitalInputPinsMessage()
{
    m_dataType = TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE;
}

