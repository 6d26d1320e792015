/*
 * Carries a pin number one way and the pin values back; it only stores them and checks neither.
 */
#ifndef FRAMEWORKS_MESSAGING_TESTDIGITALINPUTPINSMESSAGE_H
#define FRAMEWORKS_MESSAGING_TESTDIGITALINPUTPINSMESSAGE_H

#include <cstdint>
#include <vector>

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"

// A test server's digital-input read and the engine's answer: the pin values as the characters '0' and '1'.
class TestDigitalInputPinsMessage : public CloneableMessage<TestDigitalInputPinsMessage, DataMessage>
{
public:
    TestDigitalInputPinsMessage();
    ~TestDigitalInputPinsMessage() override = default;

    uint16_t GetPin() const { return m_pin; }
    void SetPin(uint16_t value) { m_pin = value; }
    // Returns a copy, so changing the result leaves the message as it was.
    std::vector<uint8_t> GetPinValues() const { return m_pinValues; }
    void SetPinValues(const std::vector<uint8_t>& value) { m_pinValues = value; }

protected:
    // Protected, so outside code cannot copy a message directly; the friendship lets the
    // CloneableMessage base reach it.
    TestDigitalInputPinsMessage(const TestDigitalInputPinsMessage&) = default;
    friend CloneableMessage;

private:
    uint16_t m_pin = 0;
    // Empty until SetPinValues replaces it as a whole.
    std::vector<uint8_t> m_pinValues;
};

#endif
