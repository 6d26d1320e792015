/*
 * Pins down the exact text the cycle tool writes: timestamps, the day file's path, status lines
 * and the two kinds of log row, along with the elapsed time calculation. Times are passed in as
 * broken-down values, so no result depends on the clock or the time zone. The formats differ from
 * one another in padding and separators, and a change to one must not be carried over to the rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cycletool/CycleTool.h"
#include "cycletool/DataLog.h"
#include "cycletool/SoftwareVersion.h"

namespace
{
// struct tm counts years from 1900 and months from 0, so December 2012 is stored as 112 and 11.
// The weekday and the day of the year stay 0.
struct tm At(int year, int month, int day, int hour, int minute, int second)
{
    struct tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return when;
}

TEST(CycleToolTexts, TimeAndFileNames)
{
    // A dot, not a colon, separates the seconds from the minutes.
    EXPECT_EQ("2012-12-31 07:05.09", FormatTimestamp(At(2012, 12, 31, 7, 5, 9)));
    EXPECT_EQ("2012-12-31", FormatDate(At(2012, 12, 31, 7, 5, 9)));
    EXPECT_EQ("/mnt/sd-card/2012-12-31_logfile.csv", DayFilePath(At(2012, 12, 31, 23, 59, 59)));
    EXPECT_EQ("2040-01-02 00:00.00", FormatTimestamp(At(2040, 1, 2, 0, 0, 0)));
    // The status line tests below repeat this version as literal text, so they have to change
    // together with it.
    EXPECT_EQ("0.1.4.47", SoftwareVersion().GetVersion());
}

TEST(CycleToolTexts, StatusLine)
{
    // A NaN without a sign is shown with a leading space, unlike 0.000, and the negated one with a
    // minus. Anything that compares this field must allow for the space.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float value;
        const char* shown;
    } cases[] = {
        {0.0f, "0.000"},
        {-0.0f, "-0.000"},
        {516.21173f, "516.212"},
        {-1714.8182f, "-1714.818"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {nan, " nan"},
        {-nan, "-nan"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(std::string("VERADUNE,2012-12-31 12:59.59,") + c.shown + ",1,0.1.4.47,Priming",
                  FormatStatusLine("2012-12-31 12:59.59", c.value, true, "Priming"));
    }
    EXPECT_EQ("VERADUNE,2012-12-31 12:59.59,0.000,0,0.1.4.47,!!!Error: Hardware Failure!!!",
              FormatStatusLine("2012-12-31 12:59.59", 0.0f, false, "!!!Error: Hardware Failure!!!"));
}

// Only the hour is padded here: 09:7:3, where FormatTimestamp would give 09:07.03. The reading
// loses its fraction towards zero, so -20.7 becomes -20, and is right-aligned to 8 characters. The
// 9 characters of -16777216 widen the field instead of being cut.
TEST(CycleToolTexts, DetectorRows)
{
    const struct tm when = At(2012, 12, 31, 9, 7, 3);
    const struct
    {
        float reading;
        const char* description;
        const char* row;
    } cases[] = {
        {3000000.0f, "Reference Optical Measurement", "2012-12-31 09:7:3, 3000000,Reference Optical Measurement,,\n"},
        {-20.7f, "Dark Count Measurement", "2012-12-31 09:7:3,     -20,Dark Count Measurement,,\n"},
        {1000.0f, "Verify Flag (Home Poisition)", "2012-12-31 09:7:3,    1000,Verify Flag (Home Poisition),,\n"},
        {-16777216.0f, "Mixing", "2012-12-31 09:7:3,-16777216,Mixing,,\n"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.row, DetectorRow(when, c.reading, c.description));
    }
    EXPECT_EQ("2012-12-31 19:45:59,  601000,Mixing,,\n", DetectorRow(At(2012, 12, 31, 19, 45, 59), 601000.0f, "Mixing"));
}

TEST(CycleToolTexts, ResultRows)
{
    const struct tm when = At(2012, 12, 31, 9, 7, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float absorbance, chlorine, dark, reference, sample;
        const char* numbers;
    } cases[] = {
        {0.10790622f, 185.03955f, 20.0f, 3000000.0f, 2340000.0f, "0.107906,185.04,20,3e+06,2.34e+06"},
        {0.30103001f, 516.21173f, 1000.0f, 1201000.0f, 601000.0f, "0.30103,516.212,1000,1.201e+06,601000"},
        {-1.0f, -1714.8182f, 1000.0f, 1201000.0f, 1000.0f, "-1,-1714.82,1000,1.201e+06,1000"},
        {-inf, -inf, 20.0f, 20.0f, 100.0f, "-inf,-inf,20,20,100"},
        {nan, nan, 0.0f, 0.0f, 0.0f, "nan,nan,0,0,0"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(std::string("2012-12-31 09:07.03,,,") + c.numbers + "\n",
                  ResultRow(when, c.absorbance, c.chlorine, c.dark, c.reference, c.sample));
    }
}

// Part milliseconds are dropped, so 999999 ns is 0. From 10.999 s to 11.001 s the nanoseconds go
// down and a second has to be borrowed, which gives 2. A later time that precedes the earlier one
// gives 0 instead of wrapping round in the unsigned result.
TEST(CycleToolTexts, ElapsedMilliseconds)
{
    const struct
    {
        struct timespec earlier, later;
        uint64_t ms;
    } cases[] = {
        {{10, 0}, {10, 999999}, 0},
        {{10, 999000000}, {11, 1000000}, 2},
        {{10, 500000000}, {12, 250000000}, 1750},
        {{12, 0}, {10, 0}, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.ms, getElapsedMilliseconds(c.earlier, c.later));
    }
}
}  // namespace
