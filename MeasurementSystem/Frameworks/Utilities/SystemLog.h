#ifndef FRAMEWORKS_UTILITIES_SYSTEMLOG_H
#define FRAMEWORKS_UTILITIES_SYSTEMLOG_H

#include "Frameworks/Utilities/StdString.h"

// The analyzer's connection to syslog: one identity and one set of options, every entry copied to
// stderr as well. The logging thread writes the routed texts through it; texts that no logging thread
// can carry (before it exists, or about its own configuration) are written through it straight.
namespace SystemLog
{
// Every call below holds one process-wide lock: syslog's identity, options and facility belong to the
// whole process, so no entry can be written under settings another thread is changing.

// Opens the connection, or opens it again after the logging thread closed it. Any thread, any time.
void Open();
// Closes the connection; entries written later open syslog's default one.
void Close();
// Writes the text as it stands: it is never taken as a format.
void Write(int priority, const StdString& text);
// Writes one entry under another identity and facility (opened and closed around it), then gives the
// analyzer's connection back its settings when it was open.
void WriteAs(const StdString& identity, int options, int facility, int priority, const StdString& text);
// The syslog priority of a log level: levels 0 to 7 are the severities of the same number; the rumor
// level, below debug, is written as debug.
int Priority(int level);
}  // namespace SystemLog

#endif
