/*
 * Checks the free pin functions, which reach the port registers through the memory device instead
 * of sysfs, and the class beneath them. A port and a pin select the line, and a read that fails
 * returns 3, apart from the levels 0 and 1.
 */
#include "Drivers/InstrumentFixture.h"
#include "Drivers/MemoryMappedIO.h"
#include "support/LogCapture.h"

namespace
{
using PinFunctionsTest = InstrumentFixture;

TEST_F(PinFunctionsTest, WritePinSetsAndClearsOneLine)
{
    const size_t mark = Journal().size();
    EXPECT_TRUE(WritePin(0, 0, 0));
    EXPECT_EQ(0, ReadPin(0, 0));
    EXPECT_TRUE(WritePin(0, 0, 5)) << "any non-zero value sets";
    EXPECT_EQ(1, ReadPin(0, 0));
    EXPECT_EQ((std::vector<std::string>{"pio PA0 0", "pio PA0 1"}), JournalSince(mark));
}

TEST_F(PinFunctionsTest, ReadsLevelsAndDirections)
{
    EXPECT_EQ(1, ReadPin(0, 21)) << "no conversion ready";
    EXPECT_TRUE(ReadPinIsOutput(0, 0)) << "chip select";
    EXPECT_FALSE(ReadPinIsOutput(0, 21));
    // Input levels can be changed while the instrument runs, so no restart is needed.
    WriteKnobs("input_PC5 = 1\n");
    EXPECT_EQ(1, ReadPin(2, 5));
}

TEST_F(PinFunctionsTest, LinesOutsideTheFourBanksAreRefused)
{
    LogCapture log;
    EXPECT_EQ(3, ReadPin(1, 32));
    EXPECT_EQ(3, ReadPin(4, 0));
    // 255 is 7 * 32 + 31, so the pin is in range and the port is not.
    EXPECT_EQ(3, ReadPin(7, 31)) << "a test-server pin number of 255";
    EXPECT_EQ(3, ReadPin(-1, 0));
    EXPECT_FALSE(WritePin(5, 3, 1));
    EXPECT_FALSE(ReadPinIsOutput(0, -1));
    // One entry for each of the six refused calls.
    EXPECT_EQ(6, log.Count("MemoryMappedIO - Invalid GPIO pin"));
    for (const LogCapture::Entry& entry : log.Entries())
    {
        EXPECT_EQ(ERROR_LOG_LEVEL, entry.level);
        EXPECT_EQ(Controller::MeasurementEngine, entry.controller);
    }
    EXPECT_TRUE(JournalMatching("pio").empty());
}

TEST_F(PinFunctionsTest, MissingMemoryDeviceIsLogged)
{
    Restart("missing = /dev/mem\n");
    LogCapture log;
    Console console;
    EXPECT_EQ(3, ReadPin(0, 21));
    EXPECT_FALSE(WritePin(0, 0, 1));
    // Both calls try to open the device, so the failure is logged twice.
    EXPECT_EQ(2, log.Count("MemoryMappedIO - 'Open' error"));
    EXPECT_EQ("open mem dev failed\nopen mem dev failed\n", console.Err());
}

TEST_F(PinFunctionsTest, ClosedDeviceReadsNothing)
{
    MemoryMappedIO memory;
    uint32_t word = 0;
    // Nothing has opened the device, so both accesses must fail.
    EXPECT_FALSE(memory.Read(0xFFFFF43C, word));
    EXPECT_FALSE(memory.Write(0xFFFFF430, 1));
}
}  // namespace
