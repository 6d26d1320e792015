#ifndef FRAMEWORKS_MESSAGING_MESSAGECONTROLLER_H
#define FRAMEWORKS_MESSAGING_MESSAGECONTROLLER_H

#include <functional>
#include <memory>

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/SystemTypes.h"

class MessageBase;

// The process-wide log and send calls for code that is not itself a controller thread, and the logging
// level that filters every log text at the sender. Any thread may call them at any time.
class MessageController
{
public:
    virtual ~MessageController() = default;

    // Routes the text to the logging thread in the name of the controller. Dropped above the logging
    // level or without a router; a controller of -1 is reported as "Invalid Controller Type". Written
    // straight to the system log while the router does not know the controller yet.
    static void LogMessage(const StdString& text, LogLevel level, ControllerType controller);

    // Writes the text straight to the system log in the name of the controller, filtered by the logging
    // level like LogMessage and seen by the log hook: for the few texts that no logging thread can carry
    // (before one exists, or about the logging thread's own configuration).
    static void LogToSystemLog(const StdString& text, LogLevel level, ControllerType controller);

    // Sends a command or data message through the router in the name of the source. Takes the message
    // over in every case: one that is not sent is deleted. True when it was sent.
    static bool SendMessage(std::unique_ptr<MessageBase> message, ControllerType source);
    static bool SendMessage(MessageBase* message, ControllerType source);

    // Sends a MeasurementStatusMessage with the text and the current time, as MeasurementEngine.
    static bool SendMeasurementStatus(const StdString& text);

    // Sees every text that passes the level filter, in the caller's thread, before it is routed: those
    // of LogMessage and those of the controllers' own log calls. Lets a program or a test watch the log
    // without a logging thread. An empty hook removes it. Returns once no thread runs the replaced hook
    // (a hook must not set the hook).
    using LogHook = std::function<void(const StdString& text, LogLevel level, ControllerType controller)>;
    static void SetLogHook(LogHook hook);

    // Hands a controller thread's log text to the hook; the controller is found by the thread's name
    // (Controller::Invalid for a name that is none of the controllers').
    static void ReportToLogHook(const StdString& text, LogLevel level, const StdString& threadName);
};

// Every text passes until the logging thread sets the configured level; the value survives resets.
LogLevel GetLoggingLevel();
void SetLoggingLevel(LogLevel level);

#endif
