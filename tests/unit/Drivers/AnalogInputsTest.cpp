/*
 * Covers the path of the analog voltages: Demultiplexer puts one of 16 inputs on the converter
 * through four output lines, and SysfsADC turns the raw count and scale from sysfs into volts. The
 * fixture's model supplies the voltages and reports the line levels, while the log and console
 * captures show how failures are announced. A multiplexer must be initialised with its pins before
 * it selects a channel, and only one at a time can hold those lines.
 */
#include "Drivers/Demultiplexer.h"
#include "Drivers/InstrumentFixture.h"
#include "Drivers/SysfsADC.h"
#include "support/LogCapture.h"

namespace
{
using AnalogInputsTest = InstrumentFixture;

const DemultiplexerPins kPins = {2, 27, 2, 28, 2, 31, 3, 10};
// The model numbers a line as bank times 32 plus its place in the bank, so the four pairs in kPins
// become 91, 92, 95 and 106.
const int kSelect0 = 2 * 32 + 27;
const int kSelect1 = 2 * 32 + 28;
const int kSelect2 = 2 * 32 + 31;
const int kBank = 3 * 32 + 10;

TEST_F(AnalogInputsTest, SysfsAdcScalesRawCountsToVolts)
{
    WriteKnobs("mux_input_9 = 3.3\n");
    Demultiplexer mux;
    ASSERT_TRUE(mux.Init(kPins));
    // The converter input opened below sees whichever channel is selected, so the multiplexer is
    // first set to the input given 3.3 V.
    ASSERT_TRUE(mux.SelectChannel(9));
    SysfsADC adc;
    ASSERT_TRUE(adc.Open(6));
    EXPECT_EQ("/sys/bus/iio/devices/iio:device0/in_voltage6_raw", adc.GetRawPath());
    EXPECT_EQ("/sys/bus/iio/devices/iio:device0/in_voltage_scale", adc.GetScalePath());
    int raw = 0;
    float scale = 0.0f;
    float volts = 0.0f;
    ASSERT_TRUE(adc.ReadRaw(raw));
    ASSERT_TRUE(adc.ReadScale(scale));
    ASSERT_TRUE(adc.ReadVoltage(volts));
    // First the formula, raw count times scale over 1024, then the result against the voltage that
    // was set, within a millivolt.
    EXPECT_FLOAT_EQ(static_cast<float>(raw) * scale / 1024.0f, volts);
    EXPECT_NEAR(3.3f, volts, 0.001f);
}

// A read before opening and an input number out of range are refused silently; only a missing
// device is reported on stderr. The inner block ends the first capture before the second begins.
TEST_F(AnalogInputsTest, SysfsAdcRefusals)
{
    SysfsADC adc;
    int raw;
    {
        Console console;
        EXPECT_FALSE(adc.ReadRaw(raw)) << "not opened";
        EXPECT_FALSE(adc.Open(12));
        EXPECT_FALSE(adc.Open(-1));
        EXPECT_EQ("", console.Err());
    }
    WriteKnobs("missing = /sys/bus/iio/devices/iio:device0\n");
    Console console;
    EXPECT_FALSE(adc.Open(6));
    EXPECT_EQ("ADC: device does not exist\n", console.Err());
}

TEST_F(AnalogInputsTest, ChannelSelectionDrivesTheFourLines)
{
    Demultiplexer mux;
    ASSERT_TRUE(mux.Init(kPins));
    struct Lines
    {
        int channel;
        int select0, select1, select2, bank;
    };
    // The three select lines carry the low bits of the channel, and the bank line is 1 for
    // channels 0 to 7 and 0 for 8 to 15. Channel 12 is binary 1100: selects 0, 0, 1 and bank 0.
    const Lines cases[] = {{9, 1, 0, 0, 0}, {3, 1, 1, 0, 1}, {0, 0, 0, 0, 1}, {15, 1, 1, 1, 0}, {12, 0, 0, 1, 0}};
    for (const Lines& expected : cases)
    {
        SCOPED_TRACE(expected.channel);
        ASSERT_TRUE(mux.SelectChannel(expected.channel));
        EXPECT_EQ(expected.select0, Model().PinLevel(kSelect0));
        EXPECT_EQ(expected.select1, Model().PinLevel(kSelect1));
        EXPECT_EQ(expected.select2, Model().PinLevel(kSelect2));
        EXPECT_EQ(expected.bank, Model().PinLevel(kBank));
        EXPECT_EQ(expected.channel, Model().SelectedMuxChannel());
    }
    LogCapture log;
    const size_t mark = Journal().size();
    EXPECT_FALSE(mux.SelectChannel(16));
    EXPECT_FALSE(mux.SelectChannel(-1));
    EXPECT_EQ(2, log.Count("Demultiplexer::SelectChannel - Invalid channel!"));
    // An invalid channel is turned away before any line is driven, so the previous selection
    // stays.
    EXPECT_TRUE(JournalSince(mark).empty());
}

TEST_F(AnalogInputsTest, ReadsTheBoardVoltages)
{
    Demultiplexer mux;
    ASSERT_TRUE(mux.Init(kPins));
    std::vector<float> volts;
    ASSERT_TRUE(mux.ReadAllVoltages(volts));
    ASSERT_EQ(16u, volts.size());
    EXPECT_NEAR(3.3f, volts[9], 0.002f);
    EXPECT_NEAR(1.8f, volts[10], 0.002f);
    EXPECT_NEAR(1.0f, volts[11], 0.002f);
    EXPECT_NEAR(1.0f, volts[12], 0.002f);
    EXPECT_NEAR(0.2f, volts[7], 0.002f) << "sense input at rest";
}

TEST_F(AnalogInputsTest, FailedReadingEndsTheWalk)
{
    Demultiplexer mux;
    ASSERT_TRUE(mux.Init(kPins));
    // Removed after Init, so the lines work and the raw count is still there; only reading the
    // scale can fail.
    WriteKnobs("missing = /sys/bus/iio/devices/iio:device0/in_voltage_scale\n");
    LogCapture log;
    Console console;
    // Starts with an element so that the empty check below proves the list is cleared on failure.
    std::vector<float> volts = {1.0f};
    EXPECT_FALSE(mux.ReadAllVoltages(volts));
    EXPECT_EQ("ADC: can't read the reference\n", console.Err());
    EXPECT_TRUE(volts.empty());
    // A single line for 16 channels shows that the walk stops at the first failure.
    EXPECT_EQ(1, log.Count("Demultiplexer::ReadVoltage failed!"));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(ERROR_LOG_LEVEL, entries.back().level);
    EXPECT_EQ(Controller::DeviceMonitor, entries.back().controller);
}

TEST_F(AnalogInputsTest, OnlyOneMultiplexerHoldsTheLines)
{
    Demultiplexer first;
    ASSERT_TRUE(first.Init(kPins));
    ASSERT_TRUE(first.SelectChannel(9));
    LogCapture log;
    {
        Console console;
        // Lives only in this block, so the checks after it also cover its destructor, which must
        // leave the first one's lines alone.
        Demultiplexer second;
        EXPECT_FALSE(second.Init(kPins));
        EXPECT_FALSE(second.SelectChannel(3));
    }
    EXPECT_EQ(1, log.Count("Demultiplexer::Init - Configuring demultiplexer driver GPIO failed!"));
    EXPECT_EQ(1, log.Count("Demultiplexer::SelectChannel - Setting mux channel failed!"));
    EXPECT_EQ(9, Model().SelectedMuxChannel()) << "the second one drove nothing";
    float volts = 0.0f;
    // Selecting a new channel, not just reading the old one, proves that the first multiplexer
    // still controls the lines.
    EXPECT_TRUE(first.ReadVoltage(10, volts)) << "and released nothing";
    EXPECT_NEAR(1.8f, volts, 0.002f);
}
}  // namespace
