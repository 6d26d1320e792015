#ifndef TESTS_UNIT_SUPPORT_PROBECONTROLLER_H
#define TESTS_UNIT_SUPPORT_PROBECONTROLLER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Frameworks/Threading/ThreadControl.h"
#include "Frameworks/Utilities/TimeInfo.h"

// A real controller thread that records every message it handles and every time-out, so that tests
// can wait (with a bound) for what arrived. It subscribes its data types from its own thread in
// DoRegistration, as every controller does; a probe named "LoggingControl" subscribed to
// LOGGING_DATA_MESSAGE is the log sink.
class ProbeController : public ThreadControl
{
public:
    using Clock = std::chrono::steady_clock;

    struct Record
    {
        bool isCommand = false;
        int code = -1;  // the command or the data type
        int direction = -1;
        int sendCount = 0;
        const ThreadControl* source = nullptr;
        const ThreadControl* destination = nullptr;
        TimeInfo timeStamp;
        std::string text;  // the log text of a LogInfoMessage, the status text of a status message
        int level = -1;    // the level of a LogInfoMessage
        int index = -1;    // the result index of a MeasurementMessage
        Clock::time_point handled;
    };

    struct Options
    {
        std::vector<CommandType> commands;  // subscribed in DoRegistration
        std::vector<DataMessageType> dataTypes;
        int waitTimeout = -1;
        // false: no thread yet (Start creates it). Classes derived from the probe pass false and call Start
        // when constructed, so that the thread never sees a half-built object.
        bool start = true;
    };

    ProbeController(const std::string& name, Options options);
    explicit ProbeController(const std::string& name) : ProbeController(name, Options()) {}
    // Kills and joins a thread that still runs.
    ~ProbeController() override;

    // Starts the thread of a probe made with start = false.
    bool Start();
    // Kill, then join; safe to call more than once.
    void Stop();
    bool Join() { return ThreadBase::Join(); }

    // True once Initialize and DoRegistration have run in the probe's thread.
    bool WaitUntilRegistered(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // True once at least count messages (or time-outs) were handled.
    bool WaitForMessages(size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10));
    bool WaitForTimeOuts(size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10));
    // True once the condition holds for the messages handled so far (checked after each one).
    bool WaitUntil(const std::function<bool(const std::vector<Record>&)>& condition,
                   std::chrono::milliseconds bound = std::chrono::seconds(10));
    // True once a message with this text (a log or status text) was handled.
    bool WaitForText(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(10));
    bool WaitForEmptyWakeUps(size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10));
    // True once the thread has left its run loop.
    bool WaitUntilExited(std::chrono::milliseconds bound = std::chrono::seconds(10));

    std::vector<Record> Messages() const;
    std::vector<Clock::time_point> TimeOuts() const;
    // Messages handled so far.
    size_t MessageCount() const;
    // Wake-ups whose wait succeeded on an empty queue.
    size_t EmptyWakeUps() const;

    // The next handled message blocks in its handler until Release; WaitUntilHeld tells when it does.
    void HoldNextMessage();
    bool WaitUntilHeld(std::chrono::milliseconds bound = std::chrono::seconds(10));
    void Release();

    // What the handlers return (default: true, the thread goes on).
    void SetHandlerResult(std::function<bool(const Record&)> result);
    void SetTimeOutResult(bool goOn);

protected:
    bool Initialize() override;
    bool DoRegistration() override;
    bool WaitForMessage() override;
    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;
    bool ProcessTimeOut() override;
    int Exit() override;

private:
    bool Handle(const MessageBase& message);
    template <typename Condition>
    bool WaitFor(std::chrono::milliseconds bound, Condition condition) const;

    Options m_options;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Record> m_records;
    std::vector<Clock::time_point> m_timeOuts;
    size_t m_emptyWakeUps = 0;
    bool m_registered = false;
    bool m_exited = false;
    bool m_holdNext = false;
    bool m_held = false;
    std::function<bool(const Record&)> m_handlerResult;
    bool m_timeOutResult = true;
};

#endif
