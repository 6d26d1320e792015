#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "cycletool/ChlorineCalculator.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Bit for bit, so that the board's build and the PC's are held to the same result; any NaN is a NaN.
void ExpectSameFloat(float expected, float actual)
{
    if (std::isnan(expected))
    {
        EXPECT_TRUE(std::isnan(actual)) << actual;
        return;
    }
    EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof(float))) << "expected " << expected << ", got " << actual;
}

TEST(Calculators, AbsorbanceAndChlorineOfTheCounts)
{
    struct Case
    {
        float reference, dark, sample;
        float absorbance, chlorine;
    };
    const Case cases[] = {
        {1000.0f, 0.0f, 100.0f, 1.0f, 1714.8182f},
        {1100.0f, 100.0f, 200.0f, 1.0f, 1714.8182f},
        {3000000.0f, 20.0f, 2340000.0f, 0.10790622f, 185.03955f},
        // The simulated instrument's pass: transmittance exactly 0.5.
        {1201000.0f, 1000.0f, 601000.0f, 0.30103001f, 516.21173f},
        // Sample equal to dark, whatever the reference.
        {5.0f, 7.0f, 7.0f, -1.0f, -1714.8182f},
        {1201000.0f, 1000.0f, 1000.0f, -1.0f, -1714.8182f},
        // Reference equal to dark: ratio 0.
        {20.0f, 20.0f, 100.0f, -kInfinity, -kInfinity},
        // A ratio below 0.
        {10.0f, 20.0f, 100.0f, kNaN, kNaN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.reference << ", " << c.dark << ", " << c.sample);
        ExpectSameFloat(c.absorbance, AbsorbanceCalculator().Compute(c.reference, c.dark, c.sample));
        ExpectSameFloat(c.chlorine, ChlorineCalculator().Compute(c.reference, c.dark, c.sample));

        AbsorbanceCalculator absorbance;
        EXPECT_TRUE(absorbance.SetDarkCount(c.dark) && absorbance.SetReferenceCount(c.reference) &&
                    absorbance.SetSampleCount(c.sample));
        ExpectSameFloat(c.absorbance, absorbance.Calculate());
    }
    EXPECT_EQ(1714.8182373046875, static_cast<double>(ChlorineCalculator::kFactor));
}

TEST(Calculators, ComputeTakesReferenceFirst)
{
    ExpectSameFloat(0.56880027f, AbsorbanceCalculator().Compute(20.0f, 2890000.0f, 2110000.0f));
    ExpectSameFloat(0.13661648f, AbsorbanceCalculator().Compute(2890000.0f, 20.0f, 2110000.0f));
}

TEST(Calculators, ANaNCountStopsTheChlorineSetters)
{
    ChlorineCalculator chlorine;
    chlorine.SetSampleCount(100.0f);
    EXPECT_EQ(0.0f, chlorine.Compute(kNaN, 0.0f, 7.0f));
    // The dark count was stored, the sample count behind the NaN reference was not.
    EXPECT_TRUE(std::isnan(chlorine.Calculate()));
    chlorine.SetReferenceCount(1000.0f);
    ExpectSameFloat(1714.8182f, chlorine.Calculate());

    AbsorbanceCalculator absorbance;
    EXPECT_FALSE(absorbance.SetDarkCount(kNaN));
    EXPECT_TRUE(std::isnan(absorbance.Compute(1000.0f, kNaN, 100.0f)));
    // The equality case is decided before any NaN arithmetic.
    ExpectSameFloat(-1.0f, absorbance.Compute(kNaN, 100.0f, 100.0f));
}
}  // namespace
