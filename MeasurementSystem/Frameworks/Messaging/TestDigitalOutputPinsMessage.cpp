/*
 * Sets the data type that tells this message from other data messages.
 */
#include "Frameworks/Messaging/TestDigitalOutputPinsMessage.h"

TestDigitalOutputPinsMessage::TestDigitalOutputPinsMessage()
{
    m_dataType = TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE;
}

