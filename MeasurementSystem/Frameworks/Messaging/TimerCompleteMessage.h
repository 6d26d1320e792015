#ifndef FRAMEWORKS_MESSAGING_TIMERCOMPLETEMESSAGE_H
#define FRAMEWORKS_MESSAGING_TIMERCOMPLETEMESSAGE_H

#include <cstdint>

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/TimeInfo.h"

// The test interface timer's expiry, posted straight to TestInterface.
class TimerCompleteMessage : public CloneableMessage<TimerCompleteMessage, DataMessage>
{
public:
    TimerCompleteMessage();
    ~TimerCompleteMessage() override = default;

    int GetTimeout() const { return m_timeout; }
    void SetTimeout(int milliseconds) { m_timeout = milliseconds; }
    TimeInfo GetTime() const { return m_time; }
    void SetTime(const TimeInfo& time) { m_time = time; }
    // The command TestInterface sends when the timer completes.
    int GetTag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // Which start of the timer this completes (counted by the timer), so that its owner can tell a
    // completion of a start it has cancelled since.
    uint64_t GetStartNumber() const { return m_startNumber; }
    void SetStartNumber(uint64_t number) { m_startNumber = number; }

    // Addresses the message from and to TestInterface and sends it, bypassing the router. False while
    // TestInterface cannot be resolved (no router, e.g. during a reset): the caller still owns it then.
    bool SendToTestInterface();

protected:
    TimerCompleteMessage(const TimerCompleteMessage&) = default;
    friend CloneableMessage;

private:
    int m_timeout = 0;
    TimeInfo m_time;
    int m_tag = 0;
    uint64_t m_startNumber = 0;
};

#endif
