#ifndef FRAMEWORKS_UTILITIES_TIMEINFO_H
#define FRAMEWORKS_UTILITIES_TIMEINFO_H

#include <ctime>

#include "Frameworks/Utilities/StdString.h"

// A wall-clock instant with a strftime format for its text form. Both fields -1 mean an infinite
// time (a wait without deadline); both 0 a zero time (a timer not started).
class TimeInfo
{
public:
    // A literal, so that TimeInfo objects built during static initialisation get it too.
    static constexpr const char* DefaultFormat = "%Z %Y-%m-%d %H:%M:%S";

    TimeInfo();
    TimeInfo(const TimeInfo& other) = default;
    explicit TimeInfo(unsigned milliseconds);
    virtual ~TimeInfo() = default;

    void ResetTime();
    void SetDefaultFormat() { m_format = DefaultFormat; }
    void SetFormat(const StdString& format) { m_format = format; }
    const StdString& GetFormat() const { return m_format; }

    // Local time in the object's format; "." and up to nine fraction digits follow when the format is
    // the default or ends in "%S".
    StdString GetTimeString(unsigned digits) const;
    StdString ToString() const { return GetTimeString(9); }

    TimeInfo& AddMilliseconds(unsigned milliseconds);
    TimeInfo& operator+=(unsigned milliseconds) { return AddMilliseconds(milliseconds); }

    void SetInfinite();
    bool IsInfinite() const { return m_time.tv_sec == -1 && m_time.tv_nsec == -1; }
    void Clear();
    bool IsZero() const { return m_time.tv_sec == 0 && m_time.tv_nsec == 0; }

    void SetTime(const timespec& time) { m_time = time; }
    timespec ToTimespec() const { return m_time; }
    time_t GetSeconds() const { return m_time.tv_sec; }
    long GetNanoseconds() const { return m_time.tv_nsec; }

    TimeInfo& operator=(const TimeInfo& other) = default;

    // The time alone is compared; the format is ignored.
    bool operator<(const TimeInfo& other) const;
    bool operator>(const TimeInfo& other) const { return other < *this; }
    bool operator<=(const TimeInfo& other) const { return !(other < *this); }
    bool operator>=(const TimeInfo& other) const { return !(*this < other); }
    bool operator==(const TimeInfo& other) const;

    // Days since the spreadsheet epoch (1899-12-30), in UTC.
    double ToSpreadsheetDays() const;

private:
    StdString m_format;
    timespec m_time{};
};

#endif
