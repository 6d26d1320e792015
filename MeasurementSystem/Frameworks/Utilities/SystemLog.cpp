#include "Frameworks/Utilities/SystemLog.h"

#include <syslog.h>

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
}  // namespace

namespace SystemLog
{
void Open()
{
    openlog(kIdentity, kOptions, LOG_USER);
    setlogmask(0xFF);
}

void Write(int priority, const StdString& text)
{
    syslog(priority, "%s", text.c_str());
}

int Priority(int level)
{
    return level >= RUMOR_LOG_LEVEL ? LOG_DEBUG : level;
}
}  // namespace SystemLog
