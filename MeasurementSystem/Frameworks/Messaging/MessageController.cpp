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
        (*hook)(text, level, GetControllerType(threadName));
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
    if (MessageBase::GetMessagingControl() == nullptr)
    {
        return;
    }
    auto message = std::make_unique<LogInfoMessage>();
    message->SetLogInfo(text, level);
    SendMessage(std::move(message), controller);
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
