/*
 * Runs a controller thread that turns each handled message and time-out into a stored entry, which
 * test threads wait for or copy out. The handlers run in the probe's thread, the waits and
 * settings in the test's. They share their state under m_lock, and m_changed is notified after
 * each change that a wait looks for. A Record holds copied values and two controller pointers, not
 * the message itself. The thread has to be stopped before the members it uses are destroyed.
 */
#include "support/ProbeController.h"

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Messaging/LogInfoMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MeasurementStatusMessage.h"

ProbeController::ProbeController(const std::string& name, Options options) : m_options(std::move(options))
{
    // Name and timeout are set before the thread exists, since Initialize already reads the name
    // there.
    SetName(name.c_str());
    SetWaitTimeout(m_options.waitTimeout);
    if (m_options.start)
    {
        Start();
    }
}

ProbeController::~ProbeController()
{
    Stop();
}

bool ProbeController::Start()
{
    if (!CreateThread())
    {
        Detach();
        return false;
    }
    return true;
}

void ProbeController::Stop()
{
    if (GetThreadId() == 0)
    {
        return;
    }
    // A handler blocked by HoldNextMessage would never return and Join would wait for ever, so it
    // is let go first.
    Release();
    Kill();
    Join();
}

bool ProbeController::Initialize()
{
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    if (!ThreadControl::Initialize())
    {
        return false;
    }
    // The flag is set only after the subscriptions, so a test that waited for it can send at once.
    // If the base Initialize fails, it stays false and WaitUntilRegistered runs to its bound.
    DoRegistration();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_registered = true;
    }
    m_changed.notify_all();
    return true;
}

bool ProbeController::DoRegistration()
{
    for (CommandType command : m_options.commands)
    {
        SubscribeCommand(command);
    }
    for (DataMessageType type : m_options.dataTypes)
    {
        SubscribeDataMessage(type);
    }
    return true;
}

bool ProbeController::WaitForMessage()
{
    const bool woken = ThreadControl::WaitForMessage();
    // A wait that succeeds but leaves no current message is counted as an empty wake-up. The
    // result of the base class is passed on unchanged.
    if (woken && m_currentMessage == nullptr)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_emptyWakeUps;
        }
        m_changed.notify_all();
    }
    return woken;
}

bool ProbeController::ProcessCommandMessage(CommandMessage* message)
{
    return Handle(*message);
}

bool ProbeController::ProcessDataMessage(DataMessage* message)
{
    return Handle(*message);
}

bool ProbeController::Handle(const MessageBase& message)
{
    Record record;
    record.isCommand = message.IsCommand();
    record.sendCount = message.GetSendCount();
    record.source = message.GetSource();
    record.destination = message.GetDestination();
    record.timeStamp = message.GetTimeStamp();
    record.handled = Clock::now();
    if (record.isCommand)
    {
        record.code = static_cast<const CommandMessage&>(message).GetCommand();
    }
    else
    {
        const auto& data = static_cast<const DataMessage&>(message);
        record.code = data.GetDataType();
        record.direction = data.GetDirection();
        // The casts below are unchecked and rely on each of these codes belonging to one message
        // class.
        if (record.code == LOGGING_DATA_MESSAGE)
        {
            const auto& log = static_cast<const LogInfoMessage&>(message);
            record.text = log.GetLogInfo().GetText();
            record.level = log.GetLogInfo().GetLevel();
        }
        else if (record.code == MEASUREMENT_DATA_MESSAGE)
        {
            record.index = static_cast<const MeasurementMessage&>(message).GetMeasurementResults().GetIndex();
        }
        else if (record.code == MEASUREMENT_STATUS_MESSAGE)
        {
            record.text = static_cast<const MeasurementStatusMessage&>(message).GetMeasurementStatusInfo().GetText();
        }
    }

    std::unique_lock<std::mutex> lock(m_lock);
    // Stored before a possible hold, so a held message already counts in WaitForMessages and shows
    // in Messages().
    m_records.push_back(record);
    if (m_holdNext)
    {
        // The request serves one message only. The wait gives up m_lock while it blocks, which
        // lets the test look at the records and call Release.
        m_holdNext = false;
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held; });
    }
    // Called with m_lock held, so the function must not call MessageCount or another locking
    // method of the probe: the mutex is not recursive and the thread would block itself.
    const bool goOn = m_handlerResult ? m_handlerResult(record) : true;
    lock.unlock();
    m_changed.notify_all();
    return goOn;
}

bool ProbeController::ProcessTimeOut()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_timeOuts.push_back(Clock::now());
    m_changed.notify_all();
    return m_timeOutResult;
}

int ProbeController::Exit()
{
    // The base Exit runs first, so WaitUntilExited returns true only when that has finished.
    const int result = ThreadControl::Exit();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_exited = true;
    }
    m_changed.notify_all();
    return result;
}

// The condition is tested with m_lock held, at once and after each wake-up, so it reads members
// directly and must not lock. At the bound it is tested a last time and that value is returned.
template <typename Condition>
bool ProbeController::WaitFor(std::chrono::milliseconds bound, Condition condition) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, bound, condition);
}

bool ProbeController::WaitUntilRegistered(std::chrono::milliseconds bound)
{
    return WaitFor(bound, [this] { return m_registered; });
}

// count runs from the probe's construction, not from this call: if MessageCount() gave 3, waiting
// for two more takes 5.
bool ProbeController::WaitForMessages(size_t count, std::chrono::milliseconds bound)
{
    return WaitFor(bound, [this, count] { return m_records.size() >= count; });
}

bool ProbeController::WaitForTimeOuts(size_t count, std::chrono::milliseconds bound)
{
    return WaitFor(bound, [this, count] { return m_timeOuts.size() >= count; });
}

bool ProbeController::WaitUntil(const std::function<bool(const std::vector<Record>&)>& condition,
                                std::chrono::milliseconds bound)
{
    // The condition sees m_records itself under m_lock, not a copy, so it must not call the
    // probe's locking methods.
    return WaitFor(bound, [this, &condition] { return condition(m_records); });
}

bool ProbeController::WaitForText(const std::string& text, std::chrono::milliseconds bound)
{
    // Looks at each record once, however many arrive while waiting.
    size_t scanned = 0;
    // The scan starts at the first record, so a text handled before the call is found too. If 3
    // records did not match, the next test starts at index 3, which stays valid because records
    // are only appended.
    return WaitUntil(
        [&scanned, &text](const std::vector<Record>& records) {
            for (; scanned < records.size(); ++scanned)
            {
                if (records[scanned].text == text)
                {
                    return true;
                }
            }
            return false;
        },
        bound);
}

bool ProbeController::WaitForEmptyWakeUps(size_t count, std::chrono::milliseconds bound)
{
    return WaitFor(bound, [this, count] { return m_emptyWakeUps >= count; });
}

bool ProbeController::WaitUntilExited(std::chrono::milliseconds bound)
{
    return WaitFor(bound, [this] { return m_exited; });
}

bool ProbeController::WaitUntilHeld(std::chrono::milliseconds bound)
{
    // Tells the present state: after Release it is false again until another message is held.
    return WaitFor(bound, [this] { return m_held; });
}

void ProbeController::HoldNextMessage()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_holdNext = true;
}

void ProbeController::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held = false;
        // Also calls off a hold that no message has reached yet.
        m_holdNext = false;
    }
    m_changed.notify_all();
}

void ProbeController::SetHandlerResult(std::function<bool(const Record&)> result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Handle reads the function after a hold, so it can still be set for the message held now. An
    // empty function brings back the default of true.
    m_handlerResult = std::move(result);
}

void ProbeController::SetTimeOutResult(bool goOn)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_timeOutResult = goOn;
}

std::vector<ProbeController::Record> ProbeController::Messages() const
{
    // The copy is a snapshot: messages handled later do not appear in it.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
}

std::vector<ProbeController::Clock::time_point> ProbeController::TimeOuts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_timeOuts;
}

size_t ProbeController::MessageCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records.size();
}

size_t ProbeController::EmptyWakeUps() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_emptyWakeUps;
}
