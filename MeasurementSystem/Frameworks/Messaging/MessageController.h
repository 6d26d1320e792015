#ifndef FRAMEWORKS_MESSAGING_MESSAGECONTROLLER_H
#define FRAMEWORKS_MESSAGING_MESSAGECONTROLLER_H

#include <functional>

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/SystemTypes.h"

// The process-wide log call for code that is not itself a controller thread, and the logging level
// that filters every log text at the sender.
class MessageController
{
public:
    virtual ~MessageController() = default;

    static void LogMessage(const StdString& text, LogLevel level, ControllerType controller);

    // Sees every text that passes the level filter, in the caller's thread, before it is routed.
    // Lets a program or a test watch the log without a logging thread. An empty hook removes it.
    using LogHook = std::function<void(const StdString& text, LogLevel level, ControllerType controller)>;
    static void SetLogHook(LogHook hook);
};

// Every text passes until the logging thread sets the configured level; the value survives resets.
LogLevel GetLoggingLevel();
void SetLoggingLevel(LogLevel level);

#endif
