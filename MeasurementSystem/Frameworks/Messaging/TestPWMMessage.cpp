#include "Frameworks/Messaging/TestPWMMessage.h"

TestPWMMessage::TestPWMMessage()
{
    m_dataType = TEST_PWM_DATA_MESSAGE;
}

MessageBase* TestPWMMessage::Clone() const
{
    auto* copy = new TestPWMMessage;
    copy->Copy(*this);
    copy->m_pwmIndex = m_pwmIndex;
    copy->m_readOnly = m_readOnly;
    copy->m_valueText = m_valueText;
    return copy;
}
