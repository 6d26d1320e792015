/*
 * Opens a spidev device through Platform, applies mode, word size and speed by ioctl, and then
 * moves bytes over it. The constructors fill the settings before calling Open, which passes them
 * to the driver and reads them back into the same members; later transfers use those values. An
 * m_fd of -1 means no open device, and the read, write and transfer methods then fail without a
 * system call.
 */
#include "Drivers/SPI.h"

#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>

#include <cstring>
#include <vector>

#include "Drivers/SysfsFile.h"
#include "Platform/Platform.h"

namespace
{
struct SetupStep
{
    unsigned long request;
    int field;  // 0 mode, 1 bits per word, 2 speed
    const char* failure;
};

// Each write is followed by a read of the same setting into the same member, so the object ends up
// with the value the driver holds.
const SetupStep kSetup[] = {
    {SPI_IOC_WR_MODE, 0, "Could not set SPIMode (WR)...ioctl fail\n"},
    {SPI_IOC_RD_MODE, 0, "Could not set SPIMode (RD)...ioctl fail\n"},
    {SPI_IOC_WR_BITS_PER_WORD, 1, "Could not set SPI bitsPerWord (WR)...ioctl fail\n"},
    {SPI_IOC_RD_BITS_PER_WORD, 1, "Could not set SPI bitsPerWord(RD)...ioctl fail\n"},
    {SPI_IOC_WR_MAX_SPEED_HZ, 2, "Could not set SPI speed (WR)...ioctl fail\n"},
    {SPI_IOC_RD_MAX_SPEED_HZ, 2, "Could not set SPI speed (RD)...ioctl fail\n"},
};

// SPI_IOC_MESSAGE(n) for a count known only at run time.
unsigned long MessageRequest(size_t count)
{
    // The byte size of the transfer array is part of the request number: four transfers of 32
    // bytes give a size of 128.
    return _IOC(_IOC_WRITE, SPI_IOC_MAGIC, 0, SPI_MSGSIZE(count));
}
}  // namespace

SPI::SPI()
{
    m_valid = Open(kDefaultDevice);
}

SPI::SPI(const StdString& path, uint8_t mode, uint32_t speed, uint8_t bitsPerWord)
    : m_mode(mode), m_bitsPerWord(bitsPerWord), m_speed(speed)
{
    m_valid = Open(path);
}

SPI::~SPI()
{
    m_valid = Close();
}

bool SPI::Open(const StdString& path)
{
    Platform& platform = Platform::Get();
    // Opening again releases the earlier descriptor first, even if the new open then fails.
    if (m_fd >= 0)
    {
        platform.Close(m_fd);
        m_fd = -1;
    }
    const int fd = platform.Open(path, O_RDWR);
    if (fd < 0)
    {
        PrintDriverMessage(stderr, "could not open SPI device\n");
        return false;
    }
    // Kept before the set-up steps: if one fails, Open returns false but the descriptor stays here
    // for the next Open, Close or the destructor to release.
    m_fd = fd;
    for (const SetupStep& step : kSetup)
    {
        // The driver reads and writes through this pointer, one byte for mode and word size and
        // four for speed, so the members' types must keep those widths.
        void* field = step.field == 0 ? static_cast<void*>(&m_mode)
                                      : (step.field == 1 ? static_cast<void*>(&m_bitsPerWord) : &m_speed);
        if (platform.Ioctl(m_fd, step.request, field) < 0)
        {
            PrintDriverMessage(stderr, step.failure);
            return false;
        }
    }
    return true;
}

bool SPI::Close()
{
    // A second Close, or one after a failed open, ends here and reports failure.
    if (m_fd < 0)
    {
        PrintDriverMessage(stderr, "Could not close SPI device\n");
        return false;
    }
    // Forgotten at once: the number may belong to another file as soon as it is closed.
    const int fd = m_fd;
    m_fd = -1;
    if (Platform::Get().Close(fd) != 0)
    {
        PrintDriverMessage(stderr, "Could not close SPI device\n");
        return false;
    }
    return true;
}

bool SPI::Write(const void* buffer, size_t count)
{
    return m_fd >= 0 && Platform::Get().Write(m_fd, buffer, count) == static_cast<ssize_t>(count);
}

bool SPI::Read(void* buffer, size_t count)
{
    return m_fd >= 0 && Platform::Get().Read(m_fd, buffer, count) == static_cast<ssize_t>(count);
}

bool SPI::Transfer(uint8_t* buffer, size_t length)
{
    if (m_fd < 0)
    {
        return false;
    }
    struct spi_ioc_transfer transfer;
    std::memset(&transfer, 0, sizeof(transfer));
    // Both directions use one buffer, so the received bytes replace the sent ones; a caller that
    // still needs the sent data must keep a copy.
    transfer.tx_buf = reinterpret_cast<uintptr_t>(buffer);
    transfer.rx_buf = reinterpret_cast<uintptr_t>(buffer);
    transfer.len = static_cast<uint32_t>(length);
    transfer.speed_hz = m_speed;
    transfer.delay_usecs = 0;
    transfer.bits_per_word = m_bitsPerWord;
    transfer.cs_change = 0;
    if (Platform::Get().Ioctl(m_fd, MessageRequest(1), &transfer) < 0)
    {
        PrintDriverMessage(stderr, "Problem transmitting spi data..ioctl\n");
        return false;
    }
    return true;
}

bool SPI::TransferWords(uint8_t* buffer, size_t byteLength)
{
    if (m_fd < 0)
    {
        return false;
    }
    // Words of up to 8 bits take one byte, longer ones two: 6 bytes at 16 bits make three
    // transfers of 2 bytes.
    const size_t wordSize = m_bitsPerWord <= 8 ? 1 : 2;
    const size_t count = byteLength / wordSize;
    std::vector<struct spi_ioc_transfer> transfers(count);
    std::memset(transfers.data(), 0, count * sizeof(struct spi_ioc_transfer));
    for (size_t i = 0; i < count; ++i)
    {
        transfers[i].tx_buf = reinterpret_cast<uintptr_t>(buffer + i * wordSize);
        transfers[i].rx_buf = reinterpret_cast<uintptr_t>(buffer + i * wordSize);
        transfers[i].len = static_cast<uint32_t>(wordSize);
        transfers[i].speed_hz = m_speed;
        transfers[i].delay_usecs = 0;
        transfers[i].bits_per_word = m_bitsPerWord;
        // Zero keeps the chip selected from one word to the next within the message.
        transfers[i].cs_change = 0;
    }
    if (Platform::Get().Ioctl(m_fd, MessageRequest(count), transfers.data()) < 0)
    {
        PrintDriverMessage(stderr, "Problem transmitting spi data..ioctl\n");
        return false;
    }
    return true;
}
