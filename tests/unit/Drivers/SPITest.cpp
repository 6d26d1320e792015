/*
 * Checks how an SPI object opens, configures and closes a simulated device and moves 16-bit words
 * through it. The constructor opens and the destructor closes, so tests that compare console text
 * keep the object in an inner block and read the text once it has ended. Knobs make single steps
 * fail, and the journal shows which commands the device received.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "Drivers/InstrumentFixture.h"
#include "Drivers/SPI.h"

namespace
{
using SPITest = InstrumentFixture;

TEST_F(SPITest, OpenSetsModeWordSizeAndSpeed)
{
    SPI bus;
    EXPECT_TRUE(bus.IsValid());
    EXPECT_EQ(0, Model().SpiMode());
    EXPECT_EQ(16, Model().SpiBitsPerWord());
    EXPECT_EQ(3000000u, Model().SpiSpeed());
}

TEST_F(SPITest, EachRefusedIoctlStopsOpenWithItsText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"wr_mode", "Could not set SPIMode (WR)...ioctl fail\n"},
        {"rd_mode", "Could not set SPIMode (RD)...ioctl fail\n"},
        {"wr_bits", "Could not set SPI bitsPerWord (WR)...ioctl fail\n"},
        {"rd_bits", "Could not set SPI bitsPerWord(RD)...ioctl fail\n"},
        {"wr_speed", "Could not set SPI speed (WR)...ioctl fail\n"},
        {"rd_speed", "Could not set SPI speed (RD)...ioctl fail\n"},
    };
    for (const auto& [ioctl, text] : cases)
    {
        SCOPED_TRACE(ioctl);
        WriteKnobs(std::string("spi_fail = ") + ioctl + "\n");
        Console console;
        {
            SPI bus;
            EXPECT_FALSE(bus.IsValid());
        }
        // The descriptor stayed open, so the destructor closes it without a word.
        EXPECT_EQ(text, console.Err());
    }
}

TEST_F(SPITest, MissingDeviceCannotBeOpenedNorClosed)
{
    Restart("missing = /dev/spidev32765.1\n");
    Console console;
    {
        SPI bus;
        EXPECT_FALSE(bus.IsValid());
        uint16_t word = 0xA080;
        EXPECT_FALSE(bus.Write(&word, sizeof(word)));
    }
    // The second text comes from the destructor; the refused Write prints nothing.
    EXPECT_EQ("could not open SPI device\n" "Could not close SPI device\n", console.Err());
}

TEST_F(SPITest, ClosedDeviceNeverTouchesAReusedDescriptor)
{
    const std::string path = m_root / "/plain.txt";
    int other = -1;
    Console console;
    {
        SPI bus;
        ASSERT_TRUE(bus.Close());
        // open returns the lowest free descriptor number, so this file normally gets the one the
        // bus just gave up. A stale number kept in the object would then write to or close this
        // file.
        other = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(other, 0);
        const uint16_t word = 0xA080;
        EXPECT_FALSE(bus.Write(&word, sizeof(word)));
        EXPECT_FALSE(bus.Close());
    }
    // One text is from the second Close and one from the destructor, as the first Close succeeded.
    EXPECT_EQ("Could not close SPI device\n" "Could not close SPI device\n", console.Err());
    EXPECT_NE(-1, ::fcntl(other, F_GETFD)) << "the other file is still open";
    EXPECT_EQ("", TempRoot::ReadText(path));
    ::close(other);
}

TEST_F(SPITest, ReadOfFewerBytesThanAskedFails)
{
    SPI bus;
    const uint16_t command = 0xA080;
    ASSERT_TRUE(bus.Write(&command, sizeof(command)));
    uint16_t reply[2];
    EXPECT_TRUE(bus.Read(reply, sizeof(reply)));
    WriteKnobs("spi_read_fault = short\n");
    // Four bytes are asked for, and a read that returns fewer counts as a failure although the
    // system call itself reported no error.
    EXPECT_FALSE(bus.Read(reply, sizeof(reply)));
    WriteKnobs("spi_read_fault = error\n");
    EXPECT_FALSE(bus.Read(reply, sizeof(reply)));
}

TEST_F(SPITest, TransferWordsSendsEachWordOnItsOwn)
{
    SPI bus;
    uint16_t words[2] = {0xA080, 0xA0C0};
    uint8_t bytes[sizeof(words)];
    // A plain memory copy keeps the host's byte order, so the device sees 0xA080 and not its bytes
    // swapped.
    std::memcpy(bytes, words, sizeof(words));
    const size_t mark = Journal().size();
    ASSERT_TRUE(bus.TransferWords(bytes, sizeof(bytes)));
    EXPECT_EQ((std::vector<std::string>{"spi command 0xA080", "spi command 0xA0C0"}), JournalMatching("spi command", mark));
    // Full duplex: the first word comes back as the echo of the last command before it.
    uint16_t first;
    // The transfer puts the received words into the same buffer, over the ones it sent.
    std::memcpy(&first, bytes, sizeof(first));
    EXPECT_EQ(0u, first);
}
}  // namespace
