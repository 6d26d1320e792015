#include "Frameworks/Messaging/TestDigitalInputPinsMessage.h"

TestDigitalInputPinsMessage::TestDigitalInputPinsMessage()
{
    m_dataType = TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE;
}

MessageBase* TestDigitalInputPinsMessage::Clone() const
{
    auto* copy = new TestDigitalInputPinsMessage;
    copy->Copy(*this);
    copy->m_pin = m_pin;
    copy->m_pinValues = m_pinValues;
    return copy;
}
