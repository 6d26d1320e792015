/*
 * Simulates the detector's converter behind the Linux spidev interface, together with its
 * end-of-conversion line. A command word sent by Write or by a message transfer starts a
 * conversion; once its due time has passed the line goes low, and the next read shifts out the
 * result and uses it up. Both ways in share ShiftOut and ShiftIn, so they behave alike. The
 * duration is taken from the knobs when the command arrives, but the value is worked out only when
 * it is read. Further knobs make settings or reads fail.
 */
#include "Platform/Simulation/ConverterModel.h"

#include <linux/spi/spidev.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/OpticsModel.h"
#include "Platform/Simulation/SimulationText.h"

using SimulationText::Format;

namespace
{
// Lies outside 0 to 31, the channels a command's five channel bits can name, so it cannot clash
// with one of them.
const int kTemperatureChannel = 200;
}  // namespace

ConverterModel::ConverterModel(InstrumentCore& core, const OpticsModel& optics) : m_core(core), m_optics(optics)
{
}

int ConverterModel::InputLevel(int /*line*/) const
{
    // Low means a result is waiting. The level is high before the first command, during a
    // conversion and again after the result has been read.
    return ConversionReady(m_core.Now()) ? 0 : 1;
}

InstrumentPart::Clock::time_point ConverterModel::NextChange(Clock::time_point now) const
{
    // The only change that comes with time alone is the end of a conversion; time_point::max()
    // says that none is ahead.
    return m_conversionPending && now < m_conversionDue ? m_conversionDue : Clock::time_point::max();
}

bool ConverterModel::ConversionReady(Clock::time_point now) const
{
    return m_conversionPending && now >= m_conversionDue && !m_core.Knobs().Flag("converter_stuck", false);
}

long ConverterModel::ConverterValue() const
{
    if (m_conversionChannel == kTemperatureChannel)
    {
        // The converter reports kelvin as value * 2.5 / 1570.
        return std::lround((m_core.Knobs().Number("temperature", 25.0) + 273.0) * 1570.0 / 2.5);
    }
    return m_conversionChannel == 0 ? m_optics.DetectorCount() : 0;
}

void ConverterModel::Populate()
{
    if (!m_core.IsMissing(kPath))
    {
        m_core.Files().Create(kPath, "");
    }
}

bool ConverterModel::Find(const std::string& boardPath, DeviceNode& node) const
{
    node.device = const_cast<ConverterModel*>(this);
    node.boardPath = boardPath;
    return boardPath == kPath;
}

ssize_t ConverterModel::Write(int /*fd*/, const DeviceNode& /*node*/, const void* buffer, size_t count)
{
    // Above 8 bits per word the buffer is handled as 16-bit units, so an odd byte count cannot be
    // split into words.
    if (m_spiBits > 8 && count % 2 != 0)
    {
        return -EINVAL;
    }
    ShiftOut(static_cast<const uint8_t*>(buffer), count);
    return static_cast<ssize_t>(count);
}

ssize_t ConverterModel::Read(int /*fd*/, DeviceNode& /*node*/, void* buffer, size_t count)
{
    return ShiftIn(static_cast<uint8_t*>(buffer), count);
}

bool ConverterModel::ReadHangs(const DeviceNode& /*node*/)
{
    if (m_core.Knobs().Text("spi_read_fault", "none") != "hang")
    {
        return false;
    }
    m_core.Note("spi read stuck");
    return true;
}

int ConverterModel::Ioctl(const DeviceNode& /*node*/, unsigned long request, void* argument)
{
    // Two views of the same argument; the request decides which one fits, a byte for mode and word
    // size, 32 bits for speed.
    auto* byte = static_cast<uint8_t*>(argument);
    auto* word = static_cast<uint32_t*>(argument);
    switch (request)
    {
    case SPI_IOC_WR_MODE:
        return Refusable("wr_mode", [&] { return SetMode(*byte); });
    case SPI_IOC_RD_MODE:
        return Refusable("rd_mode", [&] { *byte = m_spiMode; return 0; });
    case SPI_IOC_WR_BITS_PER_WORD:
        return Refusable("wr_bits", [&] { return SetBitsPerWord(*byte); });
    case SPI_IOC_RD_BITS_PER_WORD:
        return Refusable("rd_bits", [&] { *byte = m_spiBits; return 0; });
    case SPI_IOC_WR_MAX_SPEED_HZ:
        return Refusable("wr_speed", [&] { return SetSpeed(*word); });
    case SPI_IOC_RD_MAX_SPEED_HZ:
        return Refusable("rd_speed", [&] { *word = m_spiSpeed; return 0; });
    default:
        // SPI_IOC_MESSAGE(n) encodes the size of its n transfers in the request number, so it has
        // no single value for a case label. It is recognized by type, number and direction
        // instead.
        if (_IOC_TYPE(request) != SPI_IOC_MAGIC || _IOC_NR(request) != 0 || _IOC_DIR(request) != _IOC_WRITE)
        {
            return -ENOTTY;
        }
        return Transfer(argument, _IOC_SIZE(request));
    }
}

// SPI_IOC_MESSAGE: the bytes moved, or -errno.
int ConverterModel::Transfer(const void* argument, size_t size)
{
    if (size == 0 || size % sizeof(struct spi_ioc_transfer) != 0)
    {
        return -EINVAL;
    }
    const auto* transfers = static_cast<const struct spi_ioc_transfer*>(argument);
    size_t total = 0;
    for (size_t i = 0; i < size / sizeof(struct spi_ioc_transfer); ++i)
    {
        const struct spi_ioc_transfer& transfer = transfers[i];
        // Full duplex: what the converter shifts out comes in while the new word goes out.
        std::vector<uint8_t> incoming(transfer.len);
        // The finished result must be shifted in before the new word goes out: ShiftOut may start
        // another conversion, which moves the due time, and the waiting result would then no
        // longer count as ready.
        const ssize_t n = ShiftIn(incoming.data(), incoming.size());
        if (n < 0)
        {
            return static_cast<int>(n);
        }
        if (transfer.tx_buf != 0)
        {
            ShiftOut(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(transfer.tx_buf)), transfer.len);
        }
        if (transfer.rx_buf != 0)
        {
            std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(transfer.rx_buf)), incoming.data(),
                        static_cast<size_t>(n));
        }
        total += transfer.len;
    }
    return static_cast<int>(total);
}

template <typename Apply>
int ConverterModel::Refusable(const char* name, Apply apply)
{
    // The spi_fail knob names one setting to refuse. The refusal comes before apply runs, so the
    // stored setting stays as it was.
    if (m_core.Knobs().Text("spi_fail", "none") == name)
    {
        m_core.Note(std::string("spi ") + name + " refused");
        return -EIO;
    }
    const int error = apply();
    // The setters return a positive errno or 0; callers of Ioctl get it negated.
    return error != 0 ? -error : 0;
}

int ConverterModel::SetMode(uint8_t mode)
{
    if (mode > 3)
    {
        return EINVAL;
    }
    m_spiMode = mode;
    m_core.Note(Format("spi mode %u", static_cast<unsigned>(mode)));
    return 0;
}

int ConverterModel::SetBitsPerWord(uint8_t bits)
{
    // Zero stands for the default of 8 bits, as in spidev, and is stored as 8 so that reading the
    // setting back gives 8.
    if (bits == 0)
    {
        bits = 8;
    }
    if (bits < 8 || bits > 32)
    {
        return EINVAL;
    }
    m_spiBits = bits;
    m_core.Note(Format("spi bits_per_word %u", static_cast<unsigned>(bits)));
    return 0;
}

int ConverterModel::SetSpeed(uint32_t speed)
{
    if (speed == 0)
    {
        return EINVAL;
    }
    m_spiSpeed = speed;
    m_core.Note(Format("spi max_speed_hz %u", speed));
    return 0;
}

// Words of 9 bits or more sit in memory in the processor's byte order; 8-bit words go out in the
// order of the buffer, most significant byte of a command first.
void ConverterModel::ShiftOut(const uint8_t* bytes, size_t count)
{
    // Takes whole 16-bit words only; a last odd byte, possible with 8-bit words, is left out.
    for (size_t i = 0; i + 1 < count; i += 2)
    {
        uint16_t word;
        if (m_spiBits <= 8)
        {
            word = static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
        }
        else
        {
            std::memcpy(&word, bytes + i, sizeof(word));
        }
        // Kept for ShiftIn, which sends this word back when no result is ready.
        m_lastCommand = word;
        const int high = word >> 8;
        const int low = word & 0xFF;
        // A command has 101 in its top three bits and 0x80 or 0xC0 as its low byte. 0xA180
        // converts channel 1 and 0xA0C0 the temperature. A command during a conversion replaces it
        // and starts the time anew; other words leave it running.
        if ((high & 0xE0) == 0xA0 && (low == 0x80 || low == 0xC0))
        {
            m_conversionChannel = low == 0xC0 ? kTemperatureChannel : (high & 0x1F);
            m_conversionPending = true;
            m_conversionDue = m_core.Now() + std::chrono::microseconds(
                                                 std::lround(m_core.Knobs().Number("conversion_ms", 20.0) * 1000.0));
            ++m_conversions;
            m_core.Note(Format("spi command 0x%04X", static_cast<unsigned>(word)));
        }
        else
        {
            m_core.Note(Format("spi word 0x%04X", static_cast<unsigned>(word)));
        }
    }
    m_core.Settle();
}

ssize_t ConverterModel::ShiftIn(uint8_t* bytes, size_t count)
{
    const std::string fault = m_core.Knobs().Text("spi_read_fault", "none");
    if (fault == "error")
    {
        m_core.Note("spi read refused");
        return -EIO;
    }
    // The short fault returns half the bytes, rounded down to an even number: 4 become 2, and 6
    // also become 2.
    const size_t n = fault == "short" ? (count / 2) & ~static_cast<size_t>(1) : count;
    uint16_t words[2] = {m_lastCommand, 0};
    if (ConversionReady(m_core.Now()))
    {
        // Limits the value to what 24 bits and the offset bit can carry, so that it cannot spill
        // into the bits above.
        const long value = std::max(-16777216L, std::min(16777215L, ConverterValue()));
        // Bit 24 is the converter's offset bit: set for 0 and above.
        const uint32_t raw = static_cast<uint32_t>(value >= 0 ? (0x1000000L | value) : (value + 0x1000000L));
        // The 25 bits end up in bits 5 to 29. For 187144 (0x2DB08) raw is 0x102DB08 and frame
        // 0x205B6100, sent as the words 0x205B and 0x6100.
        const uint32_t frame = raw << 5;
        words[0] = static_cast<uint16_t>(frame >> 16);
        words[1] = static_cast<uint16_t>(frame & 0xFFFF);
        // Each result is delivered once: the line goes high again, and later reads get the last
        // command word until a new conversion ends.
        m_conversionPending = false;
        m_core.Note(Format("spi reply %ld", value));
    }
    else
    {
        m_core.Note("spi reply none");
    }
    for (size_t i = 0; i < n; ++i)
    {
        const size_t word = i / 2;
        // The reply is four bytes long; a longer read is filled up with zeros.
        if (word >= 2)
        {
            bytes[i] = 0;
        }
        else if (m_spiBits <= 8)
        {
            // With 8-bit words the high byte goes first: 0x205B arrives as 0x20, 0x5B.
            bytes[i] = static_cast<uint8_t>(i % 2 == 0 ? words[word] >> 8 : words[word] & 0xFF);
        }
        else
        {
            // With wider words the bytes keep the processor's order, so the caller can read the
            // buffer directly as uint16_t values.
            bytes[i] = reinterpret_cast<const uint8_t*>(&words[word])[i % 2];
        }
    }
    m_core.Settle();
    return static_cast<ssize_t>(n);
}
