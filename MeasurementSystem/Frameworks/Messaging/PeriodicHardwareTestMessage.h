#ifndef FRAMEWORKS_MESSAGING_PERIODICHARDWARETESTMESSAGE_H
#define FRAMEWORKS_MESSAGING_PERIODICHARDWARETESTMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"

// The result of a hardware self-test (1 board voltages, 2 audio amplifier, 3 reagent pump motor, 4 stir-bar motor, 5 all four).
class PeriodicHardwareTestMessage : public CloneableMessage<PeriodicHardwareTestMessage, DataMessage>
{
public:
    PeriodicHardwareTestMessage();
    ~PeriodicHardwareTestMessage() override = default;

    int GetTestId() const { return m_testId; }
    void SetTestId(int value) { m_testId = value; }
    bool GetResult() const { return m_result; }
    void SetResult(bool value) { m_result = value; }

protected:
    PeriodicHardwareTestMessage(const PeriodicHardwareTestMessage&) = default;
    friend CloneableMessage;

private:
    int m_testId = 0;
    bool m_result = false;
};

#endif
