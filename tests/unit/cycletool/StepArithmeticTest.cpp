/*
 * Checks the cycle's pure calculations with fixed numbers and no device: motor turn time and
 * angle, the mean of readings, and the converter's command and reply words. A reply is decoded to
 * a raw code first, and that code is then turned into a signed value.
 */
#include <gtest/gtest.h>

#include <limits>

#include "cycletool/MeasurementCycle.h"

namespace
{
// The time is angle / speed in whole milliseconds, cut off at the cap: 1 degree at 3 per second is
// 333. Half a degree, a speed of 0 and a NaN angle all give 0, and 1e30 must meet the cap before
// it is converted to an integer.
TEST(StepArithmetic, TurnTime)
{
    const struct
    {
        float angle;
        unsigned cap;
        unsigned speed;
        unsigned ms;
    } cases[] = {
        {0.5f, 1000, 200, 0},
        {360.0f, 1000, 0, 0},
        {90.0f, 5000, 180, 500},
        // The reagent addition: 1800 ms, capped by the state's 1000.
        {360.0f, 1000, 200, 1000},
        {360.0f, 5000, 200, 1800},
        {1.0f, 5000, 3, 333},
        {std::numeric_limits<float>::quiet_NaN(), 1000, 200, 0},
        {1e30f, 1000, 1, 1000},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.ms, calculateMotorTurnTime(c.angle, c.cap, c.speed)) << c.angle << " " << c.cap << " " << c.speed;
    }
}

TEST(StepArithmetic, ForwardAngleAndMean)
{
    // A negative difference gains a full turn: 90 - 300 + 360 = 150. Equal angles give 0, not 360.
    EXPECT_EQ(150.0f, getForwardAngle(300.0f, 90.0f));
    EXPECT_EQ(210.0f, getForwardAngle(90.0f, 300.0f));
    EXPECT_EQ(0.0f, getForwardAngle(90.0f, 90.0f));
    EXPECT_EQ(5.0f, MeanOfReadings({2.0f, 4.0f, 9.0f}));
    // Summed in order in single precision: each 1 added to 2^24 is lost (1 + 1 + 2^24 would not be).
    EXPECT_EQ(5592405.5f, MeanOfReadings({16777216.0f, 1.0f, 1.0f}));
}

TEST(StepArithmetic, ConverterReplies)
{
    EXPECT_EQ(0xA080, ConverterCommand(0));
    EXPECT_EQ(0xA180, ConverterCommand(1));
    // Channels 200 and -1 both fall back to one command, which differs from that of channel 0.
    EXPECT_EQ(0xA0C0, ConverterCommand(200));
    EXPECT_EQ(0xA0C0, ConverterCommand(-1));

    // The reply is the code shifted up by 5 in two words.
    auto words = [](uint32_t code, uint16_t& first, uint16_t& second) {
        const uint32_t reply = code << 5;
        first = static_cast<uint16_t>(reply >> 16);
        second = static_cast<uint16_t>(reply & 0xFFFF);
    };
    // The value is the code minus 2^24, so code 0x1000000 reads as 0 and code 1 as -16777215.
    const struct
    {
        uint32_t code;
        int value;
    } cases[] = {
        {0x1FFFFFF, 16777215},
        {1, -16777215},
        {0, -16777216},
        {0x1000000, 0},
        {0x1000000 + 1201000, 1201000},
    };
    for (const auto& c : cases)
    {
        uint16_t first = 0;
        uint16_t second = 0;
        words(c.code, first, second);
        uint32_t code = 0;
        ASSERT_EQ(ConverterReply::Code, DecodeConverterReply(0xA080, first, second, code));
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.value, ConverterValue(code));
    }
    // The 7 shows that a reply repeating the command counts as no data and leaves the output
    // untouched.
    uint32_t code = 7;
    EXPECT_EQ(ConverterReply::NoData, DecodeConverterReply(0xA080, 0xA080, 0, code));
    EXPECT_EQ(7u, code);
    // Bits above the code's 25 are dropped.
    EXPECT_EQ(ConverterReply::Code, DecodeConverterReply(0xA080, 0xFFFF, 0xFFE0, code));
    EXPECT_EQ(0x1FFFFFFu, code);
}
}  // namespace
