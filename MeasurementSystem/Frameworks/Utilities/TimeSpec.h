#ifndef FRAMEWORKS_UTILITIES_TIMESPEC_H
#define FRAMEWORKS_UTILITIES_TIMESPEC_H

#include <cstdint>
#include <ctime>

// A seconds-and-nanoseconds span: time differences, interval comparisons and sleeping.
// Nanosecond arguments outside 0..999999999 are ignored by every setter, adder and comparison.
class TimeSpec
{
public:
    TimeSpec();
    TimeSpec(const TimeSpec& other) = default;
    virtual ~TimeSpec() = default;

    virtual bool GetRestart() const { return m_restart; }
    virtual void SetRestart() { m_restart = true; }
    virtual void SetTenthsOfMillisecond(uint16_t tenths);
    virtual void SetNanoseconds(int nanoseconds);
    virtual void SetSeconds(int seconds) { m_time.tv_sec = seconds; }
    virtual void ClearRestart() { m_restart = false; }

    bool ResetTime();
    time_t GetSeconds() const { return m_time.tv_sec; }
    long GetNanoseconds() const { return m_time.tv_nsec; }
    void SetTime(const timespec& time);
    const timespec& GetTime() const { return m_time; }

    TimeSpec& operator=(const TimeSpec& other);

    void SubtractNanoseconds(int nanoseconds);
    TimeSpec& operator-=(const timespec& other);
    TimeSpec& operator-=(const TimeSpec& other);
    TimeSpec& Subtract(const TimeSpec& other) { return *this -= other; }
    TimeSpec& Subtract(const timespec& other) { return *this -= other; }
    void Subtract(int nanoseconds) { SubtractNanoseconds(nanoseconds); }

    void AddNanoseconds(int nanoseconds);
    TimeSpec& operator+=(const timespec& other);
    TimeSpec& operator+=(const TimeSpec& other);

    bool operator<(const TimeSpec& other) const;
    bool operator>(const TimeSpec& other) const;
    bool NanosecondsLessThan(int nanoseconds) const;
    bool NanosecondsGreaterThan(int nanoseconds) const;
    bool LessThanTenthsOfMillisecond(uint16_t tenths) const;
    bool GreaterThanTenthsOfMillisecond(uint16_t tenths) const;

    // Each returns whether a sleep ran to its end; a zero span returns false at once.
    bool NanoSleep(timespec* delay, timespec* rest, bool restart);
    bool NanoSleep(timespec* delay, timespec* rest) { return NanoSleep(delay, rest, m_restart); }
    // Sleeps for the object's own span; after an interruption the object holds what was left.
    bool Sleep(bool restart);
    bool SleepNanoseconds(int nanoseconds);

private:
    bool m_restart = true;
    timespec m_time{};
};

#endif
