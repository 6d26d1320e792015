#include "Frameworks/Messaging/MessageController.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Frameworks/Messaging/LogInfoMessage.h"
#include "Frameworks/Messaging/MeasurementStatusMessage.h"
#include "Frameworks/Messaging/MessagingControl.h"
#include "Frameworks/Utilities/SystemLog.h"
#include "Frameworks/Utilities/TimeInfo.h"

namespace
{
std::atomic<int> g_loggingLevel{RUMOR_LOG_LEVEL};

std::mutex g_hookLock;
std::condition_variable g_hookIdle;

struct InstalledHook
{
    explicit InstalledHook(MessageController::LogHook hook) : call(std::move(hook)) {}
    const MessageController::LogHook call;
    int running = 0;  // calls inside it now, in any thread; guarded by g_hookLock
};
std::shared_ptr<InstalledHook> g_hook;

// Calls the hook outside the lock (a hook may log itself) and counts the call while it runs, so that
// SetLogHook can wait until no thread is inside the hook it replaced.
void CallHook(const StdString& text, LogLevel level, ControllerType controller)
{
    std::shared_ptr<InstalledHook> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        if (g_hook == nullptr)
        {
            return;
        }
        hook = g_hook;
        ++hook->running;
    }
    hook->call(text, level, controller);
    std::lock_guard<std::mutex> lock(g_hookLock);
    if (--hook->running == 0)
    {
        g_hookIdle.notify_all();
    }
}

// Writes an entry that looks like one the logging thread writes.
void WriteStraight(const StdString& text, LogLevel level)
{
    SystemLog::Open();
    SystemLog::Write(SystemLog::Priority(level), TimeInfo().GetTimeString(9) + " :: " + text);
}
}  // namespace

LogLevel GetLoggingLevel()
{
    return static_cast<LogLevel>(g_loggingLevel.load());
}

void SetLoggingLevel(LogLevel level)
{
    g_loggingLevel.store(level);
}

void MessageController::SetLogHook(LogHook hook)
{
    std::shared_ptr<InstalledHook> replacement;
    if (hook)
    {
        replacement = std::make_shared<InstalledHook>(std::move(hook));
    }
    std::unique_lock<std::mutex> lock(g_hookLock);
    const std::shared_ptr<InstalledHook> replaced = std::move(g_hook);
    g_hook = std::move(replacement);
    // What the old hook refers to may go as soon as this returns.
    g_hookIdle.wait(lock, [&replaced] { return replaced == nullptr || replaced->running == 0; });
}

void MessageController::ReportToLogHook(const StdString& text, LogLevel level, const StdString& threadName)
{
    CallHook(text, level, GetControllerType(threadName));
}

void MessageController::LogMessage(const StdString& text, LogLevel level, ControllerType controller)
{
    if (level > GetLoggingLevel())
    {
        return;
    }
    if (controller == Controller::Invalid)
    {
        LogMessage("Invalid Controller Type", ERROR_LOG_LEVEL, Controller::MessagingControl);
        return;
    }
    CallHook(text, level, controller);
    if (MessageBase::GetMessagingControl() == nullptr)
    {
        return;
    }
    auto message = std::make_unique<LogInfoMessage>();
    message->SetLogInfo(text, level);
    if (!SendMessage(std::move(message), controller))
    {
        // The router knows a controller from its registration on: a text from a controller's start
        // (a lamp that cannot be set up) would otherwise be lost.
        WriteStraight(text, level);
    }
}

void MessageController::LogToSystemLog(const StdString& text, LogLevel level, ControllerType controller)
{
    if (level > GetLoggingLevel())
    {
        return;
    }
    CallHook(text, level, controller);
    WriteStraight(text, level);
}

bool MessageController::SendMessage(std::unique_ptr<MessageBase> message, ControllerType source)
{
    if (message == nullptr)
    {
        LogMessage("Attempt to send NULL message", ERROR_LOG_LEVEL, source);
        return false;
    }
    if (source == Controller::Invalid)
    {
        message.reset();
        LogMessage("Invalid Controller Type", ERROR_LOG_LEVEL, Controller::MessagingControl);
        return false;
    }
    message->SetDestination(MessageBase::GetMessagingControl());
    message->SetSourceById(source);
    return MessageBase::SendOrDelete(std::move(message));
}

bool MessageController::SendMessage(MessageBase* message, ControllerType source)
{
    return SendMessage(std::unique_ptr<MessageBase>(message), source);
}

bool MessageController::SendMeasurementStatus(const StdString& text)
{
    MeasurementStatusInfo info;
    info.SetText(text);
    auto message = std::make_unique<MeasurementStatusMessage>();
    message->SetMeasurementStatusInfo(info);
    return SendMessage(std::move(message), Controller::MeasurementEngine);
}
