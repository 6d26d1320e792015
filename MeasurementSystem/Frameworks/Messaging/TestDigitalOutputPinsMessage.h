/*
 * Carries a pin number, the choice between read and write, and a value as text; the text is stored
 * as given, without parsing.
 */
#ifndef FRAMEWORKS_MESSAGING_TESTDIGITALOUTPUTPINSMESSAGE_H
#define FRAMEWORKS_MESSAGING_TESTDIGITALOUTPUTPINSMESSAGE_H

#include <cstdint>

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/StdString.h"

// A test server's digital-output read or write and the engine's answer.
class TestDigitalOutputPinsMessage : public CloneableMessage<TestDigitalOutputPinsMessage, DataMessage>
{
public:
    TestDigitalOutputPinsMessage();
    ~TestDigitalOutputPinsMessage() override = default;

    uint16_t GetPin() const { return m_pin; }
    void SetPin(uint16_t value) { m_pin = value; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    StdString GetValueText() const { return m_valueText; }
    void SetValueText(const StdString& value) { m_valueText = value; }

protected:
    // Copies all fields, the read-only flag included; protected, so that outside code goes through
    // the CloneableMessage base.
    TestDigitalOutputPinsMessage(const TestDigitalOutputPinsMessage&) = default;
    friend CloneableMessage;

private:
    uint16_t m_pin = 0;
    // A new message is a read: a sender that wants to write must call SetReadOnly(false).
    bool m_readOnly = true;
    StdString m_valueText;
};

#endif
