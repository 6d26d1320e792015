/*
 * Carries a PWM index, the choice between read and write, and a value as text, none of them
 * checked here.
 */
#ifndef FRAMEWORKS_MESSAGING_TESTPWMMESSAGE_H
#define FRAMEWORKS_MESSAGING_TESTPWMMESSAGE_H

#include <cstdint>

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/StdString.h"

// A test server's PWM request (index = channel x 3 + function) and the engine's answer.
class TestPWMMessage : public CloneableMessage<TestPWMMessage, DataMessage>
{
public:
    TestPWMMessage();
    ~TestPWMMessage() override = default;

    // Channel and function packed in one number: channel 2, function 1 gives 2 x 3 + 1 = 7, and 7
    // / 3 and 7 % 3 give them back.
    uint16_t GetPwmIndex() const { return m_pwmIndex; }
    void SetPwmIndex(uint16_t value) { m_pwmIndex = value; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    StdString GetValueText() const { return m_valueText; }
    void SetValueText(const StdString& value) { m_valueText = value; }

protected:
    TestPWMMessage(const TestPWMMessage&) = default;
    friend CloneableMessage;

private:
    uint16_t m_pwmIndex = 0;
    // A new message is a read until SetReadOnly(false) is called.
    bool m_readOnly = true;
    StdString m_valueText;
};

#endif
