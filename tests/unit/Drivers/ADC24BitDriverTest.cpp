/*
 * Runs ADC24BitDriver against the fixture's instrument model. Knobs set what the model's converter
 * returns or how it fails, and the tests look at the driver's results together with the
 * chip-select pin, the journal of bus and pin operations, and the console output. Because all
 * driver instances share one open device, it is released after each test, before the instrument it
 * belongs to is taken down.
 */
#include <chrono>
#include <ctime>
#include <future>

#include "Drivers/ADC24BitDriver.h"
#include "Drivers/InstrumentFixture.h"

namespace
{
class ADC24BitDriverTest : public InstrumentFixture
{
protected:
    // The converter's device is shared by all instances for the life of the process; each test has its
    // own instrument.
    void TearDown() override
    {
        // Must come before the base class, which ends the instrument while the shared device could
        // otherwise still be open on it.
        ADC24BitDriver::ReleaseDevice();
        InstrumentFixture::TearDown();
    }
};

struct Reading
{
    const char* knobs;
    int channel;
    bool converted;
    int value;
};

TEST_F(ADC24BitDriverTest, ReadingsAreDecodedFromTheFrame)
{
    // The raw word is the value plus 0x1000000: 1000 arrives as 0x10003E8, -5000 as 0xFFEC78 and
    // -16777216 as 0. The rows cover both ends of that range and both sides of zero.
    const Reading readings[] = {
        {"", 0, true, 1000},                                // dark count, LED off
        {"dark = -5000\n", 0, true, -5000},                 // below the offset bit
        {"dark = 0\n", 0, true, 0},                         // only the sign bit set
        {"dark = 16777215\n", 0, true, 16777215},
        {"dark = -16777216\n", 0, true, -16777216},          // all bits clear
        {"temperature = 25\n", 200, true, 2500},             // hundredths of a degree
        {"temperature = 0\n", 200, true, 0},
        {"", 3, false, 0},                                   // other inputs read but do not convert
    };
    for (const Reading& reading : readings)
    {
        SCOPED_TRACE(std::string(reading.knobs) + " channel " + std::to_string(reading.channel));
        WriteKnobs(reading.knobs);
        ADC24BitDriver adc(reading.channel);
        EXPECT_EQ(reading.converted, adc.Read(true));
        EXPECT_EQ(reading.value, adc.GetValue());
        // Holds also for the channel that does not convert, since its conversion on the bus has
        // still taken place.
        EXPECT_EQ(1, Model().PinLevel(0)) << "chip select high again";
    }
}

TEST_F(ADC24BitDriverTest, ConversionDrivesChipSelectLowAroundTheWait)
{
    ADC24BitDriver adc(0);
    ASSERT_TRUE(adc.Read(false));  // opens the shared device
    // Marked after a first read, so that opening the device does not appear among the entries
    // compared.
    const size_t mark = Journal().size();
    ASSERT_TRUE(adc.Read(false));
    // The select line goes low only after the command has been sent, and is high again before the
    // reply is fetched.
    EXPECT_EQ((std::vector<std::string>{"spi command 0xA080", "pio PA0 0", "pio PA0 1", "spi reply 1000"}),
              JournalSince(mark));
    EXPECT_EQ(0x1000000 | 1000, adc.GetRaw());
}

TEST_F(ADC24BitDriverTest, ConversionThatNeverFinishesTimesOut)
{
    WriteKnobs("converter_stuck = yes\n");
    ADC24BitDriver adc(0);
    Console console;
    // clock counts processor time, not elapsed time, so the limit below is met only if the driver
    // polls actively; time spent sleeping would hardly count.
    const clock_t start = std::clock();
    EXPECT_FALSE(adc.Read(true));
    const double cpuSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_GE(cpuSeconds, 0.25) << "25 polls of 10 ms";
    EXPECT_EQ(-1, adc.GetRaw());
    EXPECT_EQ(1, Model().PinLevel(0));
    // Only one time-out line is expected in the output, so this call has to refuse the raw value
    // of -1 and not start another conversion.
    EXPECT_FALSE(adc.Convert());
    EXPECT_EQ("24 Bit ADC Driver: Conversion did not finish in allotted time\n"
              "24 Bit ADC Driver: ADC reading error or object not valid\n",
              console.Out());
}

TEST_F(ADC24BitDriverTest, FailedReplyFails)
{
    WriteKnobs("spi_read_fault = error\n");
    ADC24BitDriver adc(0);
    Console console;
    EXPECT_FALSE(adc.Read(true));
    // No reading-error line follows, so Read must stop at the failed reply without trying to
    // convert it.
    EXPECT_EQ("24 Bit ADC Driver: SPI read failed\n", console.Out());
}

TEST_F(ADC24BitDriverTest, MissingDeviceFailsTheWrite)
{
    Restart("missing = /dev/spidev32765.1\n");
    Console console;
    ADC24BitDriver adc(0);
    EXPECT_FALSE(adc.Read(true));
    // Released inside the test so that the message about closing is still captured; TearDown would
    // come after the console object is gone.
    ADC24BitDriver::ReleaseDevice();
    EXPECT_EQ("24 Bit ADC Driver: SPI write failed\n", console.Out());
    EXPECT_EQ("could not open SPI device\n" "Could not close SPI device\n", console.Err());
}

TEST_F(ADC24BitDriverTest, ConversionWaitsForTheConversionMutex)
{
    ADC24BitDriver adc(0);
    ASSERT_EQ(0, pthread_mutex_lock(ADC24BitDriver::ConversionMutex()));
    // The async policy forces a thread of its own; a deferred call would not run until asked for
    // and would show nothing about waiting.
    auto reading = std::async(std::launch::async, [&adc] { return adc.Read(true); });
    // Running into the time-out is the wanted result: the read is blocked on the mutex held by
    // this thread.
    EXPECT_EQ(std::future_status::timeout, reading.wait_for(std::chrono::milliseconds(200)));
    EXPECT_EQ(0u, Model().ConversionsStarted()) << "no command while another user holds the converter";
    ASSERT_EQ(0, pthread_mutex_unlock(ADC24BitDriver::ConversionMutex()));
    ASSERT_EQ(std::future_status::ready, reading.wait_for(std::chrono::seconds(10)));
    EXPECT_TRUE(reading.get());
    EXPECT_EQ(1u, Model().ConversionsStarted());
}
}  // namespace
