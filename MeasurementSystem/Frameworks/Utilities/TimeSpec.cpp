/*
 * Keeps a span as whole seconds plus a fraction of 0 to 999999999 ns, and does arithmetic,
 * comparisons and sleeps on it. Adding and subtracting carry or borrow one second to keep the
 * fraction in that range, so a negative span has its sign in the seconds alone. The sleeping calls
 * all end in one loop over nanosleep, which writes the unslept remainder back into the span it was
 * given.
 */
#include "Frameworks/Utilities/TimeSpec.h"

#include <cerrno>

namespace
{
constexpr long kMaxNanoseconds = 999999999L;
constexpr long kNanosecondsPerSecond = 1000000000L;

bool ValidNanoseconds(long long n)
{
    return n >= 0 && n <= kMaxNanoseconds;
}

// In 64 bits: a long of the 32-bit board overflows from 21475 tenths on, into values that may look valid.
long long TenthsToNanoseconds(uint16_t tenths)
{
    return static_cast<long long>(tenths) * 100000LL;
}
}  // namespace

// A new object holds the current wall-clock time, not a zero span; both seconds and nanoseconds
// must be set before it serves as an interval.
TimeSpec::TimeSpec()
{
    ResetTime();
}

bool TimeSpec::ResetTime()
{
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
    {
        return false;
    }
    m_time = now;
    return true;
}

// Replaces the fraction and keeps the seconds. 9999 tenths give 999900000 ns; from 10000 on the
// value reaches a full second and is ignored.
void TimeSpec::SetTenthsOfMillisecond(uint16_t tenths)
{
    const long long n = TenthsToNanoseconds(tenths);
    if (ValidNanoseconds(n))
    {
        m_time.tv_nsec = static_cast<long>(n);
    }
}

void TimeSpec::SetNanoseconds(int nanoseconds)
{
    if (ValidNanoseconds(nanoseconds))
    {
        m_time.tv_nsec = nanoseconds;
    }
}

// The seconds are taken even when the nanoseconds are out of range and the old fraction stays.
void TimeSpec::SetTime(const timespec& time)
{
    m_time.tv_sec = time.tv_sec;
    if (ValidNanoseconds(time.tv_nsec))
    {
        m_time.tv_nsec = time.tv_nsec;
    }
}

TimeSpec& TimeSpec::operator=(const TimeSpec& other)
{
    if (this != &other)
    {
        m_restart = other.m_restart;
        m_time = other.m_time;
    }
    return *this;
}

void TimeSpec::SubtractNanoseconds(int nanoseconds)
{
    if (!ValidNanoseconds(nanoseconds))
    {
        return;
    }
    // Borrows a second first, so the fraction never ends up negative: 5 s 100 ns less 200 ns gives
    // 4 s 999999900 ns.
    if (m_time.tv_nsec < nanoseconds)
    {
        m_time.tv_sec -= 1;
        m_time.tv_nsec += kNanosecondsPerSecond;
    }
    m_time.tv_nsec -= nanoseconds;
}

TimeSpec& TimeSpec::operator-=(const timespec& other)
{
    // Copied first: other may be this object's own time.
    const timespec value = other;
    SubtractNanoseconds(static_cast<int>(value.tv_nsec));
    // A borrow may already have taken one second: 5 s 100000000 ns less 2 s 300000000 ns passes
    // through 4 s 800000000 ns to 2 s 800000000 ns.
    m_time.tv_sec -= value.tv_sec;
    return *this;
}

TimeSpec& TimeSpec::operator-=(const TimeSpec& other)
{
    return *this -= other.m_time;
}

void TimeSpec::AddNanoseconds(int nanoseconds)
{
    if (!ValidNanoseconds(nanoseconds))
    {
        return;
    }
    m_time.tv_nsec += nanoseconds;
    // Two valid fractions add up to less than two seconds, so one carry is enough.
    if (m_time.tv_nsec >= kNanosecondsPerSecond)
    {
        m_time.tv_sec += 1;
        m_time.tv_nsec -= kNanosecondsPerSecond;
    }
}

TimeSpec& TimeSpec::operator+=(const timespec& other)
{
    // The copy matters when an object is added to itself: 1 s 600000000 ns doubled is 3 s
    // 200000000 ns, but reading the seconds after the carry would give 4 s.
    const timespec value = other;
    // Checked before the conversion to int, which could turn an out-of-range value into a valid
    // one.
    if (ValidNanoseconds(value.tv_nsec))
    {
        AddNanoseconds(static_cast<int>(value.tv_nsec));
    }
    m_time.tv_sec += value.tv_sec;
    return *this;
}

TimeSpec& TimeSpec::operator+=(const TimeSpec& other)
{
    return *this += other.m_time;
}

// Comparing seconds first also orders negative spans, since their fraction is positive: -1 s
// 999999999 ns is less than zero.
bool TimeSpec::operator<(const TimeSpec& other) const
{
    if (this == &other || !ValidNanoseconds(other.m_time.tv_nsec))
    {
        return false;
    }
    if (m_time.tv_sec != other.m_time.tv_sec)
    {
        return m_time.tv_sec < other.m_time.tv_sec;
    }
    return m_time.tv_nsec < other.m_time.tv_nsec;
}

bool TimeSpec::operator>(const TimeSpec& other) const
{
    if (this == &other || !ValidNanoseconds(other.m_time.tv_nsec))
    {
        return false;
    }
    if (m_time.tv_sec != other.m_time.tv_sec)
    {
        return m_time.tv_sec > other.m_time.tv_sec;
    }
    return m_time.tv_nsec > other.m_time.tv_nsec;
}

// Only the fraction is compared; the seconds play no part, so 3 s 100 ns counts as less than 200.
bool TimeSpec::NanosecondsLessThan(int nanoseconds) const
{
    return ValidNanoseconds(nanoseconds) && m_time.tv_nsec < nanoseconds;
}

bool TimeSpec::NanosecondsGreaterThan(int nanoseconds) const
{
    return ValidNanoseconds(nanoseconds) && m_time.tv_nsec > nanoseconds;
}

bool TimeSpec::LessThanTenthsOfMillisecond(uint16_t tenths) const
{
    const long long n = TenthsToNanoseconds(tenths);
    return ValidNanoseconds(n) && m_time.tv_nsec < n;
}

bool TimeSpec::GreaterThanTenthsOfMillisecond(uint16_t tenths) const
{
    const long long n = TenthsToNanoseconds(tenths);
    return ValidNanoseconds(n) && m_time.tv_nsec > n;
}

// Both pointers are required, because after an interruption the remainder is read from rest and
// stored in delay. An invalid span is refused before any sleep.
bool TimeSpec::NanoSleep(timespec* delay, timespec* rest, bool restart)
{
    if (delay == nullptr || rest == nullptr || delay->tv_sec < 0 || !ValidNanoseconds(delay->tv_nsec))
    {
        return false;
    }
    bool completed = false;
    while (!completed && (delay->tv_sec != 0 || delay->tv_nsec != 0))
    {
        if (nanosleep(delay, rest) == 0)
        {
            completed = true;
            break;
        }
        // Only a signal leaves a remainder worth resuming; any other error ends the attempt with
        // delay unchanged.
        if (errno != EINTR)
        {
            break;
        }
        *delay = *rest;
        // Without restart the caller finds the unslept time in delay. With it the loop sleeps on
        // for that remainder: 10 s interrupted after 4 s continues with about 6 s.
        if (!restart)
        {
            break;
        }
    }
    return completed;
}

bool TimeSpec::Sleep(bool restart)
{
    timespec rest{};
    // An uninterrupted sleep leaves the span intact for reuse; a resumed one leaves the last
    // remainder in it, even when the result is true.
    return NanoSleep(&m_time, &rest, restart);
}

bool TimeSpec::SleepNanoseconds(int nanoseconds)
{
    if (!ValidNanoseconds(nanoseconds))
    {
        return false;
    }
    // A local span, so the object's own time is untouched; only its restart setting is used.
    timespec delay{0, nanoseconds};
    timespec rest{};
    return NanoSleep(&delay, &rest, m_restart);
}
