#include "Frameworks/Messaging/MessageController.h"

#include <atomic>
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
std::shared_ptr<const MessageController::LogHook> g_hook;

std::shared_ptr<const MessageController::LogHook> CurrentHook()
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    return g_hook;
}

ControllerType ControllerOfName(const StdString& name)
{
    for (int id = 0; id < kControllerCount; ++id)
    {
        if (ControllerNames[id] == name)
        {
            return static_cast<ControllerType>(id);
        }
    }
    return Controller::Invalid;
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
    std::shared_ptr<const LogHook> replacement;
    if (hook)
    {
        replacement = std::make_shared<const LogHook>(std::move(hook));
    }
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_hook = std::move(replacement);
}

void MessageController::ReportToLogHook(const StdString& text, LogLevel level, const StdString& threadName)
{
    if (auto hook = CurrentHook())
    {
        (*hook)(text, level, ControllerOfName(threadName));
    }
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
    if (auto hook = CurrentHook())
    {
        (*hook)(text, level, controller);
    }
    MessagingControl* router = MessageBase::GetMessagingControl();
    if (router == nullptr)
    {
        return;
    }
    auto* message = new LogInfoMessage;
    message->SetLogInfo(text, level);
    message->SetDestination(router);
    message->SetSourceById(controller);
    if (!message->Send())
    {
        delete message;
    }
}

void MessageController::LogToSystemLog(const StdString& text, LogLevel level, ControllerType controller)
{
    if (level > GetLoggingLevel())
    {
        return;
    }
    if (auto hook = CurrentHook())
    {
        (*hook)(text, level, controller);
    }
    // The entry looks like one the logging thread writes.
    SystemLog::Open();
    SystemLog::Write(SystemLog::Priority(level), TimeInfo().GetTimeString(9) + " :: " + text);
}

// Kept out of line: inlined into SendMeasurementStatus, GCC's speculative devirtualization of the delete
// below reports a bogus out-of-bounds access at -O2 and above.
__attribute__((noinline)) bool MessageController::SendMessage(MessageBase* message, ControllerType source)
{
    if (message == nullptr)
    {
        LogMessage("Attempt to send NULL message", ERROR_LOG_LEVEL, source);
        return false;
    }
    if (source == Controller::Invalid)
    {
        delete message;
        LogMessage("Invalid Controller Type", ERROR_LOG_LEVEL, Controller::MessagingControl);
        return false;
    }
    message->SetDestination(MessageBase::GetMessagingControl());
    message->SetSourceById(source);
    if (!message->Send())
    {
        delete message;
        return false;
    }
    return true;
}

bool MessageController::SendMeasurementStatus(const StdString& text)
{
    MeasurementStatusInfo info;
    info.SetText(text);
    auto* message = new MeasurementStatusMessage;
    message->SetMeasurementStatusInfo(info);
    return SendMessage(message, Controller::MeasurementEngine);
}
