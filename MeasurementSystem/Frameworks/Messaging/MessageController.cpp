#include "Frameworks/Messaging/MessageController.h"

#include <atomic>
#include <memory>
#include <mutex>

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
    // Routing to the logging thread arrives with the router; until then the text is dropped.
}
