/*
 * Checks points in time and time spans: their text form, carry and borrow between seconds and
 * nanoseconds, comparisons, limits and sleeping, plus the version text. Helpers set exact seconds
 * and nanoseconds, so that most expected values can be worked out by hand. Tests that print local
 * time hold a zone guard for their whole body, because the time zone is state shared by the
 * process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Frameworks/Utilities/SoftwareVersion.h"
#include "Frameworks/Utilities/TimeInfo.h"
#include "Frameworks/Utilities/TimeSpec.h"
#include "support/LogCapture.h"

namespace
{
// Runs a test body in a given time zone and restores the previous one.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char* zone)
    {
        // The old value must be copied before setenv runs, as the returned pointer may not survive
        // a change to the environment.
        const char* old = std::getenv("TZ");
        // An unset variable and an empty one mean different things, so the flag is kept beside the
        // text.
        m_hadZone = old != nullptr;
        m_old = m_hadZone ? old : "";
        setenv("TZ", zone, 1);
        // Makes the C library take up the new zone; the destructor repeats the call after
        // restoring the variable.
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_hadZone)
        {
            setenv("TZ", m_old.c_str(), 1);
        }
        else
        {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_old;
};

// 2012-12-31 12:59:59 in the zone "MDT6" (UTC-6) is 18:59:59 UTC.
constexpr time_t kMdtSample = 1356980399;

// Builds a point in time from exact values, replacing whatever the constructor set.
TimeInfo At(time_t seconds, long nanoseconds)
{
    TimeInfo t;
    timespec ts{};
    ts.tv_sec = seconds;
    ts.tv_nsec = nanoseconds;
    t.SetTime(ts);
    return t;
}

TEST(TimeInfoText, DefaultFormatWithFractionDigits)
{
    ZoneGuard zone("MDT6");
    const TimeInfo t = At(kMdtSample, 12345678);
    // The fraction is padded to nine digits before it is shortened: 12345678 ns is .012345678, so
    // three digits give .012 and one gives .0. A request for 12 digits is held to nine, and 0
    // drops the dot too.
    const std::pair<unsigned, const char*> cases[] = {
        {9, "MDT 2012-12-31 12:59:59.012345678"},
        {3, "MDT 2012-12-31 12:59:59.012"},
        {0, "MDT 2012-12-31 12:59:59"},
        {12, "MDT 2012-12-31 12:59:59.012345678"},
        {1, "MDT 2012-12-31 12:59:59.0"},
    };
    for (const auto& [digits, expected] : cases)
    {
        EXPECT_EQ(expected, t.GetTimeString(digits)) << digits;
    }
    EXPECT_EQ("MDT 2012-12-31 12:59:59.012345678", t.ToString());
}

TEST(TimeInfoText, FractionOnlyForTheDefaultFormatOrATrailingSeconds)
{
    ZoneGuard zone("MDT6");
    TimeInfo t = At(kMdtSample, 5);
    // Nine digits are asked for, but this format does not end in seconds, so none are added.
    t.SetFormat("%Y-%m-%d");
    EXPECT_EQ("2012-12-31", t.GetTimeString(9));
    t.SetFormat("%d");
    EXPECT_EQ("31", t.GetTimeString(9));
    t.SetFormat("%H:%M:%S");
    EXPECT_EQ("12:59:59.000000005", t.GetTimeString(9));
    t.SetDefaultFormat();
    EXPECT_EQ("MDT 2012-12-31 12:59:59.000000005", t.GetTimeString(9));
}

TEST(TimeInfoText, DatesPast2038KeepTheirYearOnThe32BitBoard)
{
    ZoneGuard zone("MDT6");
    // 2100-01-01 00:00:00 UTC, past the reach of a 32-bit time_t.
    constexpr time_t k2100 = 4102444800;
    // 4102444800 is beyond 2147483647, the largest signed 32-bit value. Six hours behind UTC,
    // midnight becomes 18:00 on the day before.
    EXPECT_EQ("MDT 2099-12-31 18:00:00.5", At(k2100, 500000000).GetTimeString(1));
    // 4102444800 / 86400 = 47482 days, plus 25569 for 1970-01-01. The result is whole despite the
    // zone, so days are counted in UTC.
    EXPECT_EQ(73051.0, At(k2100, 0).ToSpreadsheetDays());
}

TEST(TimeInfoText, OverlongFormatIsReportedOncePerFormat)
{
    // The capture must exist before the first failing call, or its message would not be counted.
    LogCapture log;
    TimeInfo t = At(0, 0);
    t.SetFormat("%Y-%m-%d %H:%M:%S and far too much text for the buffer");
    const std::string failure = "TimeInfo::GetTimeString  Unable to get formatted time string";
    EXPECT_EQ("", t.GetTimeString(0));
    // The second failure with the same format still returns an empty text but logs nothing.
    EXPECT_EQ("", t.GetTimeString(0));
    EXPECT_EQ(1, log.Count(failure));
    // A different format makes the next failure be reported again, which brings the count to 2.
    t.SetFormat("%A %B %Y-%m-%d %H:%M:%S and a different overlong text");
    t.GetTimeString(3);
    EXPECT_EQ(2, log.Count(failure));
    EXPECT_EQ(ERROR_LOG_LEVEL, log.Entries().back().level);
    EXPECT_EQ(Controller::SystemControl, log.Entries().back().controller);
}

TEST(TimeInfoArithmetic, MillisecondsCarryIntoSeconds)
{
    TimeInfo t = At(100, 600000000);
    // 600 ms + 1500 ms = 2100 ms, so two seconds carry over and 100 ms remain.
    t.AddMilliseconds(1500);
    EXPECT_EQ(102, t.GetSeconds());
    EXPECT_EQ(100000000, t.GetNanoseconds());
    t += 999;
    EXPECT_EQ(103, t.GetSeconds());
    EXPECT_EQ(99000000, t.GetNanoseconds());

    // This object must be built first: the later one is set 2500 ms ahead, and time passing
    // between the two can only widen the gap.
    const TimeInfo before;
    const TimeInfo later(2500u);
    // The LL factor forces 64-bit arithmetic, since seconds in nanoseconds overflow a 32-bit type.
    EXPECT_GE(later.GetSeconds() * 1000000000LL + later.GetNanoseconds(),
              before.GetSeconds() * 1000000000LL + before.GetNanoseconds() + 2500000000LL);
    EXPECT_GE(later.GetNanoseconds(), 0);
    EXPECT_LT(later.GetNanoseconds(), 1000000000);
}

TEST(TimeInfoArithmetic, SpreadsheetDays)
{
    EXPECT_EQ(25569.0, At(0, 0).ToSpreadsheetDays());
    EXPECT_EQ(25570.0, At(86400, 0).ToSpreadsheetDays());
    EXPECT_EQ(25569.5, At(43200, 0).ToSpreadsheetDays());
    EXPECT_DOUBLE_EQ(25569.0 + 1.5 / 86400.0, At(1, 500000000).ToSpreadsheetDays());
}

TEST(TimeInfoArithmetic, SpecialValuesAndComparisons)
{
    TimeInfo t;
    t.SetInfinite();
    EXPECT_TRUE(t.IsInfinite());
    EXPECT_FALSE(t.IsZero());
    t.Clear();
    EXPECT_TRUE(t.IsZero());

    TimeInfo a = At(10, 5);
    TimeInfo b = At(10, 6);
    b.SetFormat("%d");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a <= b && a <= a && b >= a);
    EXPECT_FALSE(a == b);
    // Only the time is replaced; b keeps the "%d" format, which the assignment to c below copies
    // along with the time.
    b.SetTime(a.ToTimespec());
    EXPECT_TRUE(a == b);  // formats differ; only the time counts
    TimeInfo c;
    c = b;
    EXPECT_EQ("%d", c.GetFormat());
}

// Builds a span from exact seconds and nanoseconds, as At does for a point in time.
TimeSpec Span(time_t seconds, long nanoseconds)
{
    TimeSpec s;
    timespec ts{};
    ts.tv_sec = seconds;
    ts.tv_nsec = nanoseconds;
    s.SetTime(ts);
    return s;
}

TEST(TimeSpecArithmetic, BorrowAndCarry)
{
    TimeSpec a = Span(5, 100);
    // 100 - 200 is negative, so one second is borrowed: 4 s and 999999900 ns.
    a.SubtractNanoseconds(200);
    EXPECT_EQ(4, a.GetSeconds());
    EXPECT_EQ(1000000000 - 100, a.GetNanoseconds());
    a.AddNanoseconds(200);
    EXPECT_EQ(5, a.GetSeconds());
    EXPECT_EQ(100, a.GetNanoseconds());

    TimeSpec b = Span(7, 999999999);
    TimeSpec c = Span(2, 1);
    // The nanoseconds add up to exactly 1000000000, the smallest sum that carries: 7 + 2 + 1 = 10
    // s and 0 ns.
    b += c;
    EXPECT_EQ(10, b.GetSeconds());
    EXPECT_EQ(0, b.GetNanoseconds());
    // 0 - 500000000 borrows a second, so 10 - 3 - 1 = 6 s.
    b -= Span(3, 500000000);
    EXPECT_EQ(6, b.GetSeconds());
    EXPECT_EQ(500000000, b.GetNanoseconds());

    // Out-of-range nanosecond arguments are ignored.
    b.AddNanoseconds(1000000000);
    b.SubtractNanoseconds(-1);
    EXPECT_EQ(6, b.GetSeconds());
    EXPECT_EQ(500000000, b.GetNanoseconds());
}

TEST(TimeSpecArithmetic, SelfArithmetic)
{
    TimeSpec a = Span(5, 300);
    // The operand changes while it is being subtracted, so its fields must not be read again after
    // being written.
    a -= a;
    EXPECT_EQ(0, a.GetSeconds());
    EXPECT_EQ(0, a.GetNanoseconds());
    TimeSpec b = Span(5, 600000000);
    // 600 ms twice is 1200 ms: 5 + 5 + 1 = 11 s and 200 ms.
    b += b;
    EXPECT_EQ(11, b.GetSeconds());
    EXPECT_EQ(200000000, b.GetNanoseconds());
    TimeSpec& alias = b;
    b = alias;
    EXPECT_EQ(11, b.GetSeconds());
}

TEST(TimeSpecSetters, NanosecondLimits)
{
    TimeSpec s = Span(1, 1);
    s.SetNanoseconds(999999999);
    EXPECT_EQ(999999999, s.GetNanoseconds());
    // A full second is one past the limit. It and the negative value are ignored, and the earlier
    // value stays.
    s.SetNanoseconds(1000000000);
    s.SetNanoseconds(-1);
    EXPECT_EQ(999999999, s.GetNanoseconds());
    s.SetTime(timespec{3, 999999999});
    EXPECT_EQ(3, s.GetSeconds());
    EXPECT_EQ(999999999, s.GetNanoseconds());
    // One tenth of a millisecond is 100000 ns, so 2500 gives 250000000. The seconds are untouched.
    s.SetTenthsOfMillisecond(2500);
    EXPECT_EQ(250000000, s.GetNanoseconds());
    // 42950 x 100000 wraps to 32704 in a 32-bit long.
    for (uint16_t refused : {10000, 42950, 65535})
    {
        s.SetTenthsOfMillisecond(refused);
        EXPECT_EQ(250000000, s.GetNanoseconds()) << refused;
    }
    // 250000000 + 999999999 = 1249999999, so one second carries and 249999999 remains.
    s += timespec{0, 999999999};
    EXPECT_EQ(4, s.GetSeconds());
    EXPECT_EQ(249999999, s.GetNanoseconds());
}

TEST(TimeSpecCompare, ByFieldsWithGuards)
{
    // The smaller span has more nanoseconds, so the comparison is right only if seconds decide
    // first.
    const TimeSpec small = Span(1, 500);
    const TimeSpec large = Span(2, 100);
    EXPECT_TRUE(small < large);
    EXPECT_TRUE(large > small);
    EXPECT_FALSE(small < small);
    EXPECT_FALSE(small > small);
    EXPECT_TRUE(small.NanosecondsLessThan(501));
    // A limit outside the nanosecond range gives false, although 500 is less than it.
    EXPECT_FALSE(small.NanosecondsLessThan(1000000000));
    EXPECT_TRUE(large.NanosecondsGreaterThan(99));
    // 150000 ns is 1.5 tenths of a millisecond, which lies between 1 and 2.
    EXPECT_TRUE(Span(0, 150000).GreaterThanTenthsOfMillisecond(1));
    EXPECT_TRUE(Span(0, 150000).LessThanTenthsOfMillisecond(2));
    EXPECT_FALSE(Span(0, 0).LessThanTenthsOfMillisecond(10000));
    EXPECT_FALSE(Span(0, 0).LessThanTenthsOfMillisecond(42950));
    EXPECT_FALSE(Span(0, 999999999).GreaterThanTenthsOfMillisecond(42950));
}

TEST(TimeSpecSleep, SleepsTheSpanOrRefuses)
{
    using Clock = std::chrono::steady_clock;
    TimeSpec half = Span(0, 200000000);
    auto start = Clock::now();
    EXPECT_TRUE(half.Sleep(true));
    // Only a lower bound is checked, as a sleep may last longer on a busy machine. The steady
    // clock is not moved by changes to the system time.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));

    TimeSpec sleeper = Span(0, 0);
    start = Clock::now();
    // The argument sets the duration, so the call succeeds although the object's own span is zero.
    EXPECT_TRUE(sleeper.SleepNanoseconds(50000000));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));

    TimeSpec zero = Span(0, 0);
    EXPECT_FALSE(zero.Sleep(true));
    // 1000000000 is one more than the nanosecond field may hold, so the request is refused.
    timespec bad{0, 1000000000};
    timespec rest{};
    EXPECT_FALSE(zero.NanoSleep(&bad, &rest));
    timespec negative{-1, 0};
    EXPECT_FALSE(zero.NanoSleep(&negative, &rest));
    EXPECT_FALSE(zero.NanoSleep(nullptr, &rest));
    EXPECT_FALSE(zero.SleepNanoseconds(1000000000));
}

TEST(SoftwareVersion, IsTheAnalyzerVersion)
{
    // The literal has to change together with the version number.
    EXPECT_EQ("0.2.1.19", SoftwareVersion().GetVersion());
}
}  // namespace
