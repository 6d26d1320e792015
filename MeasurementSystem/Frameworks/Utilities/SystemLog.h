#ifndef FRAMEWORKS_UTILITIES_SYSTEMLOG_H
#define FRAMEWORKS_UTILITIES_SYSTEMLOG_H

#include "Frameworks/Utilities/StdString.h"

// The analyzer's connection to syslog: one identity and one set of options, every entry copied to
// stderr as well. The logging thread writes the routed texts through it; texts that no logging thread
// can carry (before it exists, or about its own configuration) are written through it straight.
namespace SystemLog
{
// Opens the connection, or opens it again after the logging thread closed it. Any thread, any time.
void Open();
// Writes the text as it stands: it is never taken as a format.
void Write(int priority, const StdString& text);
// The syslog priority of a log level: levels 0 to 7 are the severities of the same number; the rumor
// level, below debug, is written as debug.
int Priority(int level);
}  // namespace SystemLog

#endif
