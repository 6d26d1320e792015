#include "Frameworks/Utilities/SystemLog.h"

#include <syslog.h>

#include <mutex>

#include "Frameworks/Utilities/SystemTypes.h"

namespace
{
const char* const kIdentity = "Veradune";

#if ANALYZER_SIMULATION
// These machines run no syslog daemon: LOG_CONS would copy every entry to the console as well as to
// stderr.
constexpr int kOptions = LOG_PID | LOG_NDELAY | LOG_PERROR;
#else
constexpr int kOptions = LOG_PID | LOG_CONS | LOG_NDELAY | LOG_PERROR;
#endif

std::mutex g_lock;
// Whether the analyzer's own connection is open (guarded by g_lock).
bool g_open = false;

void OpenLocked()
{
    openlog(kIdentity, kOptions, LOG_USER);
    setlogmask(0xFF);
    g_open = true;
}
}  // namespace

namespace SystemLog
{
void Open()
{
    std::lock_guard<std::mutex> lock(g_lock);
    OpenLocked();
}

void Close()
{
    std::lock_guard<std::mutex> lock(g_lock);
    closelog();
    g_open = false;
}

void Write(int priority, const StdString& text)
{
    std::lock_guard<std::mutex> lock(g_lock);
    syslog(priority, "%s", text.c_str());
}

void WriteAs(const StdString& identity, int options, int facility, int priority, const StdString& text)
{
    std::lock_guard<std::mutex> lock(g_lock);
    openlog(identity.c_str(), options, facility);
    syslog(priority, "%s", text.c_str());
    closelog();
    if (g_open)
    {
        OpenLocked();
    }
}

int Priority(int level)
{
    return level >= RUMOR_LOG_LEVEL ? LOG_DEBUG : level;
}
}  // namespace SystemLog
