/*
 * Reads the real-time clock into a seconds-and-nanoseconds pair, shifts and compares it, and
 * renders it as local time or as a spreadsheet day number. Failures of the clock or of formatting
 * are logged through MessageController, whose entries are themselves stamped and formatted with
 * this class. A per-thread flag and a shared set of reported formats therefore stop a report from
 * setting off another.
 */
#include "Frameworks/Utilities/TimeInfo.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "Frameworks/Messaging/MessageController.h"

namespace
{
constexpr long kNanosecondsPerSecond = 1000000000L;

// The clock-failure report is itself stamped with a TimeInfo; this keeps it from reading the failing
// clock again without end.
thread_local bool t_reportingClockFailure = false;

// The logging thread formats every entry it writes; a strftime failure is reported once per format
// so that the report cannot feed itself.
bool FirstFailureOf(const StdString& format)
{
    // The set is shared by all threads, so the lock makes the test and the insertion one step.
    static std::mutex s_lock;
    static std::set<std::string> s_reported;
    std::lock_guard<std::mutex> lock(s_lock);
    return s_reported.insert(format).second;
}
}  // namespace

TimeInfo::TimeInfo() : m_format(DefaultFormat)
{
    ResetTime();
}

TimeInfo::TimeInfo(unsigned milliseconds) : m_format(DefaultFormat)
{
    ResetTime();
    AddMilliseconds(milliseconds);
}

// When the clock fails, the time keeps its former value; in a constructor that is zero.
void TimeInfo::ResetTime()
{
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) == 0)
    {
        m_time = now;
        return;
    }
    if (!t_reportingClockFailure)
    {
        t_reportingClockFailure = true;
        MessageController::LogMessage("TimeInfo::ResetTime  Unable to get time from RealTime clock", ERROR_LOG_LEVEL,
                                      Controller::SystemControl);
        // Cleared again, so a later failure on this thread is reported too.
        t_reportingClockFailure = false;
    }
}

StdString TimeInfo::GetTimeString(unsigned digits) const
{
    // localtime_r need not read the TZ setting itself, so it is applied here before each
    // conversion.
    tzset();
    struct tm local;
    const time_t seconds = m_time.tv_sec;
    if (localtime_r(&seconds, &local) == nullptr)
    {
        return StdString();
    }
    // Room for the 33 characters of "MDT 2012-12-31 12:59:59.xxxxxxxxx".
    char buffer[34];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const size_t produced = strftime(buffer, sizeof buffer, m_format.c_str(), &local);
#pragma GCC diagnostic pop
    StdString text;
    // Zero means the text and its terminator did not fit, or the format produced no text; the
    // buffer must not be read then.
    if (produced == 0)
    {
        if (FirstFailureOf(m_format))
        {
            MessageController::LogMessage("TimeInfo::GetTimeString  Unable to get formatted time string",
                                          ERROR_LOG_LEVEL, Controller::SystemControl);
        }
    }
    else
    {
        text.assign(buffer, produced);
    }

    // A fraction makes sense only directly after the seconds; a format ending in "%M" gets none.
    const bool fraction = m_format == DefaultFormat || m_format.Right(2) == "%S";
    if (fraction && digits > 0)
    {
        char nanoseconds[16];
        // Padding to nine digits keeps the leading zeros: 5000000 ns becomes "005000000", and
        // three digits of it give ".005". Digits are cut off, not rounded.
        std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(m_time.tv_nsec));
        text += '.';
        text.append(nanoseconds, digits > 9 ? 9 : digits);
    }
    return text;
}

TimeInfo& TimeInfo::AddMilliseconds(unsigned milliseconds)
{
    m_time.tv_sec += static_cast<time_t>(milliseconds / 1000);
    // Only the remainder below one second is multiplied, so the sum stays at or below 1998999999
    // and fits a 32-bit long. Adding 2500 ms to 10 s 700000000 ns gives 12 s 1200000000 ns, which
    // the next two steps carry to 13 s 200000000 ns.
    m_time.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    m_time.tv_sec += m_time.tv_nsec / kNanosecondsPerSecond;
    m_time.tv_nsec %= kNanosecondsPerSecond;
    return *this;
}

void TimeInfo::SetInfinite()
{
    m_time.tv_sec = -1;
    m_time.tv_nsec = -1;
}

void TimeInfo::Clear()
{
    m_time.tv_sec = 0;
    m_time.tv_nsec = 0;
}

// Seconds decide, and nanoseconds count only when they are equal. An infinite time has no special
// case: its -1 seconds order it before a zero time.
bool TimeInfo::operator<(const TimeInfo& other) const
{
    if (m_time.tv_sec != other.m_time.tv_sec)
    {
        return m_time.tv_sec < other.m_time.tv_sec;
    }
    return m_time.tv_nsec < other.m_time.tv_nsec;
}

bool TimeInfo::operator==(const TimeInfo& other) const
{
    return m_time.tv_sec == other.m_time.tv_sec && m_time.tv_nsec == other.m_time.tv_nsec;
}

double TimeInfo::ToSpreadsheetDays() const
{
    const double seconds = static_cast<double>(m_time.tv_sec) + static_cast<double>(m_time.tv_nsec) / 1000000000.0;
    // 25569 is the number of days from the spreadsheet epoch to 1970-01-01, so noon on that day,
    // 43200 s, gives 25569.5.
    return seconds / 86400.0 + 25569.0;
}
