/*
 * Runs one conversion at a time on the shared converter: send a command word over SPI, pull chip
 * select low, poll the end-of-conversion line, raise chip select, then read and unpack the reply.
 * Instances keep their own channel and last reading but share one SPI device, opened on first use,
 * and one conversion mutex. Read holds that mutex from the command to the end of the reply and
 * calls Convert inside it, so Convert must not lock it.
 */
#include "Drivers/ADC24BitDriver.h"

#include <cstdint>
#include <mutex>

#include "Drivers/Delay.h"
#include "Drivers/MemoryMappedIO.h"
#include "Drivers/SPI.h"
#include "Drivers/SysfsFile.h"
#include "Platform/BoardWiring.h"

namespace
{
pthread_mutex_t g_conversionMutex = PTHREAD_MUTEX_INITIALIZER;

// The one device of all instances, kept for the life of the process.
std::mutex g_deviceLock;
SPI* g_device = nullptr;

const int kPolls = 25;
const unsigned int kPollMs = 10;
const int kTemperatureChannel = 200;

void Print(const char* text)
{
    PrintDriverMessage(stdout, text);
}

SPI* Device()
{
    std::lock_guard<std::mutex> lock(g_deviceLock);
    if (g_device == nullptr)
    {
        g_device = new SPI();
    }
    return g_device;
}

// The channel goes into the high byte: channel 3 gives 0xA080 + 0x300 = 0xA380.
uint16_t CommandWord(int channel)
{
    if (channel >= kTemperatureChannel)
    {
        return 0xA0C0;
    }
    return static_cast<uint16_t>(0xA080 + channel * 256);
}
}  // namespace

ADC24BitDriver::ADC24BitDriver(int channel) : m_valid(true), m_channel(channel), m_raw(0), m_value(0)
{
}

pthread_mutex_t* ADC24BitDriver::ConversionMutex()
{
    return &g_conversionMutex;
}

void ADC24BitDriver::ReleaseDevice()
{
    // Waits for a conversion that holds the mutex to finish. The caller must not hold it already,
    // as a default pthread mutex cannot be taken twice by one thread.
    pthread_mutex_lock(&g_conversionMutex);
    {
        std::lock_guard<std::mutex> lock(g_deviceLock);
        delete g_device;
        g_device = nullptr;
    }
    pthread_mutex_unlock(&g_conversionMutex);
}

bool ADC24BitDriver::Read(bool convert)
{
    SPI* device = Device();
    if (!m_valid)
    {
        return false;
    }
    const uint16_t command = CommandWord(m_channel);
    if (pthread_mutex_lock(&g_conversionMutex) != 0)
    {
        Print("24 Bit ADC Driver: ADC mutex lock failed\n");
        return false;
    }
    bool result = false;
    if (!device->Write(&command, sizeof(command)))
    {
        Print("24 Bit ADC Driver: SPI write failed\n");
    }
    else if (!WritePin(Board::kConverterChipSelect.port, Board::kConverterChipSelect.pin, 0))
    {
        Print("24 Bit ADC Driver: Setting chip select low failed\n");
    }
    else
    {
        // The converter pulls its end-of-conversion line low when the result is ready; a read error
        // (3) counts as not finished.
        bool finished = false;
        // At most 25 polls of 10 ms, 250 ms in all, counted in the processor time of the whole
        // process.
        for (int poll = 0; poll < kPolls && !finished; ++poll)
        {
            Delay(kPollMs, true);
            finished = ReadPin(Board::kConverterEndOfConversion.port, Board::kConverterEndOfConversion.pin) == 0;
        }
        // Chip select goes high again whether or not the conversion finished, before the outcome
        // is looked at.
        if (!WritePin(Board::kConverterChipSelect.port, Board::kConverterChipSelect.pin, 1))
        {
            Print("24 Bit ADC Driver: Setting chip select high failed\n");
        }
        else if (!finished)
        {
            // No frame can give -1, since the mask below keeps 25 bits, so Convert can tell a
            // time-out from a reading. The other failures leave the previous m_raw in place.
            m_raw = -1;
            Print("24 Bit ADC Driver: Conversion did not finish in allotted time\n");
        }
        else
        {
            uint16_t reply[2] = {0, 0};
            if (!device->Read(reply, sizeof(reply)))
            {
                Print("24 Bit ADC Driver: SPI read failed\n");
            }
            else
            {
                // The first word is the upper half. A reply of 0x2000, 0x0020 makes the frame
                // 0x20000020; shifted by 5 it is 0x1000001, sign bit set and magnitude 1.
                const uint32_t frame = (static_cast<uint32_t>(reply[0]) << 16) | reply[1];
                m_raw = static_cast<int>((frame >> 5) & 0x1FFFFFF);
                result = convert ? Convert() : true;
            }
        }
    }
    if (pthread_mutex_unlock(&g_conversionMutex) != 0)
    {
        Print("24 Bit ADC Driver: ADC mutex unlock failed\n");
        result = false;
    }
    return result;
}

bool ADC24BitDriver::Convert()
{
    if (!m_valid || m_raw == -1)
    {
        Print("24 Bit ADC Driver: ADC reading error or object not valid\n");
        return false;
    }
    // Bit 24 is the sign: set for 0 and above.
    const int magnitude = m_raw & 0xFFFFFF;
    // With the sign bit clear the 24 bits count up from -0x1000000, so a raw 0xFFFFFF becomes -1.
    m_value = (m_raw & 0x1000000) != 0 ? magnitude : magnitude - 0x1000000;
    if (m_channel == 0)
    {
        return true;
    }
    if (m_channel == kTemperatureChannel)
    {
        // A signed value of 187000 gives 297.77 - 273 = 24.77 degrees, stored as 2477.
        m_value = static_cast<int>((static_cast<float>(m_value) * 2.5f / 1570.0f - 273.0f) * 100.0f);
        return true;
    }
    // Other channels have no conversion to a unit: m_value holds the signed reading, but the
    // result is false, and so is that of Read(true).
    return false;
}
