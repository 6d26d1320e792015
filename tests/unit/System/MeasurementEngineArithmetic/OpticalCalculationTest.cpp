/*
 * Checks the arithmetic that turns detector readings into a concentration, using literal expected
 * values and no hardware. Converter replies are decoded to signed readings, readings are averaged
 * with or without trimming, and dark, reference and sample levels pass through transmittance and
 * absorbance to the concentration. Most functions are called without an object; the exception is
 * the statistics of a DetectorProcessing, which work on the readings it holds. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "System/MeasurementEngine/DetectorProcessing.h"
#include "System/MeasurementEngine/OpticalCalculation.h"

namespace
{
std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The order is mixed, so trimming gives the right result only if the values are sorted first, not
// cut by position.
std::vector<double> OneToTen()
{
    return {7, 3, 10, 1, 5, 9, 2, 8, 4, 6};
}

TEST(OpticalCalculation, TrimmedStatisticsLeaveOutTheLowestAndHighestReadings)
{
    struct Case
    {
        std::vector<double> values;
        unsigned high;
        unsigned low;
        double mean;
        double deviation;
    };
    // With high 2 and low 3, the values 9, 10 and 1, 2, 3 go. The rest average 6, and their
    // squared deviations 4, 1, 0, 1, 4 average 2. In the wrapping case 4294967295 + 1 is 0 in 32
    // bits, which would look like no trimming at all.
    const Case cases[] = {
        {OneToTen(), 2, 3, 6.0, std::sqrt(2.0)},  // 4..8 kept
        {OneToTen(), 0, 0, 5.5, std::sqrt(8.25)},
        {OneToTen(), 9, 0, 1.0, 0.0},             // only the lowest kept
        {OneToTen(), 5, 5, 0.0, 0.0},             // nothing kept
        {OneToTen(), 4294967295U, 1, 0.0, 0.0},   // a count that would wrap an unsigned sum
        {{}, 0, 0, 0.0, 0.0},                     // no readings
        {{2000000.0}, 0, 0, 2000000.0, 0.0},
    };
    for (const Case& c : cases)
    {
        // TrimmedMean sorts the vector it is given, so it works on a copy; the deviation below
        // then gets it already sorted.
        std::vector<double> values = c.values;
        EXPECT_DOUBLE_EQ(c.mean, OpticalCalculation::TrimmedMean(values, c.high, c.low))
            << c.high << "/" << c.low << " of " << c.values.size();
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        EXPECT_NEAR(c.deviation, OpticalCalculation::TrimmedStandardDeviation(values, c.high, c.low), 1e-12);
    }
}

TEST(OpticalCalculation, PlainStatisticsUseEveryReadingInPopulationForm)
{
    EXPECT_DOUBLE_EQ(5.5, OpticalCalculation::Mean(OneToTen()));
    // The squared deviations add up to 82.5 and are divided by all 10 readings, not by 9.
    EXPECT_DOUBLE_EQ(std::sqrt(8.25), OpticalCalculation::StandardDeviation(OneToTen()));
    EXPECT_DOUBLE_EQ(0.0, OpticalCalculation::Mean({}));
    EXPECT_DOUBLE_EQ(0.0, OpticalCalculation::StandardDeviation({}));
}

TEST(OpticalCalculation, OpticalResultsFromDarkReferenceAndSample)
{
    struct Case
    {
        double dark, reference, sample;
        const char* transmittance;
        const char* absorbance;
        const char* chlorine;
    };
    const double constant = 1714.818182;
    // First row: (1001000 - 1000) / (2001000 - 1000) is 0.5, -log10(0.5) is 0.301030, and times
    // the constant that is 516.211710. A sample or reference at the dark level has no usable ratio
    // or logarithm, so the transmittance falls back to 1, whose negated logarithm is -0.0.
    const Case cases[] = {
        {1000, 2001000, 1001000, "0.500000", "0.301030", "516.211710"},   // the simulated instrument
        {1000, 2000000, 1000500, "0.500000", "0.301030", "516.211710"},   // its second cycle
        {1000, 2000000, 1000000, "0.499750", "0.301247", "516.584357"},
        {1000, 2000000, 1000, "1.000000", "-0.000000", "-0.000000"},      // sample at the dark level
        {1000, 1000, 500000, "1.000000", "-0.000000", "-0.000000"},       // reference at the dark level
        {0, 0, 0, "1.000000", "-0.000000", "-0.000000"},                  // no readings at all
    };
    for (const Case& c : cases)
    {
        const double t = OpticalCalculation::Transmittance(c.dark, c.reference, c.sample);
        const double a = OpticalCalculation::Absorbance(t);
        EXPECT_EQ(c.transmittance, Fixed(t)) << c.sample;
        EXPECT_EQ(c.absorbance, Fixed(a)) << c.sample;
        EXPECT_EQ(c.chlorine, Fixed(OpticalCalculation::Concentration(constant, a))) << c.sample;
    }
}

TEST(DetectorProcessing, ConverterRepliesDecodeToSignedReadings)
{
    EXPECT_EQ(0xA080, DetectorProcessing::CommandWord(0));
    EXPECT_EQ(0xA180, DetectorProcessing::CommandWord(1));
    EXPECT_EQ(0xA0C0, DetectorProcessing::CommandWord(200));

    struct Case
    {
        uint16_t reply[2];
        int raw;
        int value;
    };
    // Frame bits 29..5 are the reading, bit 29 the converter's offset bit.
    const Case cases[] = {
        {{0xA080, 0x0000}, -1, 0},                      // the command echoed: nothing new
        {{0x2000, 0x0000}, 0x1000000, 0},
        {{0x3FFF, 0xFFE0}, 0x1FFFFFF, 16777215},
        {{0x0000, 0x0000}, 0, -16777216},               // a failed read
        {{0x23D1, 0x0D00}, 0x1000000 + 2001000, 2001000},
        {{0xC000, 0x001F}, 0, -16777216},               // bits 31, 30 and 4..0 ignored
    };
    for (const Case& c : cases)
    {
        // The two words form one 32-bit value, high word first: 0x23D10D00 shifted right by 5 is
        // 0x11E8868, or 0x1000000 + 2001000. ConvertReading takes the 0x1000000 off again, except
        // for -1, which marks an echoed command and becomes 0.
        const int raw = DetectorProcessing::DecodeReply(0xA080, c.reply);
        EXPECT_EQ(c.raw, raw) << std::hex << c.reply[0] << " " << c.reply[1];
        EXPECT_EQ(c.value, DetectorProcessing::ConvertReading(raw));
    }
}

TEST(DetectorProcessing, ReadingsWithoutADeviceAreOffsetZero)
{
    // No SPI device: the raw reading is 0, as for a read that failed.
    EXPECT_EQ(0, DetectorProcessing::ReadADC(0, nullptr));
    double value = 0.0;
    // The raw 0 is converted like any other reading, 0 - 16777216, and the call still returns
    // true.
    EXPECT_TRUE(DetectorProcessing::ReadDetector(nullptr, value));
    EXPECT_DOUBLE_EQ(-16777216.0, value);
}

TEST(DetectorProcessing, StatisticsOfAnObjectWithoutReadingsAreZero)
{
    // No reading has been taken, so the count is 0 and a plain division by it would give NaN.
    DetectorProcessing detector;
    EXPECT_DOUBLE_EQ(0.0, detector.CalculateMean());
    EXPECT_DOUBLE_EQ(0.0, detector.CalculateStandardDeviation());
    EXPECT_DOUBLE_EQ(0.0, detector.CalculateTrimmedMean(0, 0));
    EXPECT_DOUBLE_EQ(0.0, detector.CalculateTrimmedStandardDeviation(0, 0));
}

TEST(DetectorProcessing, SortValuesOrdersBothWays)
{
    // The flag selects descending order. The equal values 2, 2 must both survive, and the second
    // call starts from the ascending result of the first.
    std::vector<double> values = {3, -1, 2, 2, 7};
    DetectorProcessing::SortValues(values, false);
    EXPECT_EQ((std::vector<double>{-1, 2, 2, 3, 7}), values);
    DetectorProcessing::SortValues(values, true);
    EXPECT_EQ((std::vector<double>{7, 3, 2, 2, -1}), values);
}
}  // namespace
