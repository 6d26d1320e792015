#include "Frameworks/Messaging/TestDigitalOutputPinsMessage.h"

TestDigitalOutputPinsMessage::TestDigitalOutputPinsMessage()
{
    m_dataType = TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE;
}

MessageBase* TestDigitalOutputPinsMessage::Clone() const
{
    auto* copy = new TestDigitalOutputPinsMessage;
    copy->Copy(*this);
    copy->m_pin = m_pin;
    copy->m_readOnly = m_readOnly;
    copy->m_valueText = m_valueText;
    return copy;
}
