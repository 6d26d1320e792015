#include "System/UserInterfaceDataControl/UtilityFunctions.h"

#include <syslog.h>

#include "Frameworks/Utilities/SystemLog.h"

namespace
{
#if ANALYZER_SIMULATION
// As for the analyzer's own entries: no console copy, a copy on stderr (there is no syslog daemon).
constexpr int kReportOptions = LOG_PID | LOG_NDELAY | LOG_PERROR;
#else
constexpr int kReportOptions = LOG_PID | LOG_CONS | LOG_NDELAY;
#endif
}  // namespace

void UtilityFunctions::WriteToSyslog(const StdString& identity, const StdString& text)
{
    SystemLog::WriteAs(identity, kReportOptions, LOG_LOCAL1, LOG_NOTICE, text);
}

bool UtilityFunctions::CheckForNull(const void* pointer, int number, const StdString& file)
{
    if (pointer != nullptr)
    {
        return true;
    }
    StdString text;
    text.FromInt(number);
    WriteToSyslog(file, text + " had a null pointer sent to it " + " in file " + file);
    return false;
}
