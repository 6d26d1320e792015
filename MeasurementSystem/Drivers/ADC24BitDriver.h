#ifndef DRIVERS_ADC24BITDRIVER_H
#define DRIVERS_ADC24BITDRIVER_H

#include <pthread.h>

// One input (0-31, or 200 for the internal temperature) of the detector's 24-bit converter on the
// SPI bus, with chip select PA0 and end of conversion PA21 through the port registers. Messages go to
// stdout.
class ADC24BitDriver
{
public:
    explicit ADC24BitDriver(int channel);
    ~ADC24BitDriver() = default;

    // One conversion of the channel, then Convert when asked.
    bool Read(bool convert);
    // The last reading as a signed value (channel 0), or in hundredths of a degree (channel 200).
    bool Convert();
    int GetRaw() const { return m_raw; }
    int GetValue() const { return m_value; }

    // Every user of the converter (this class and the detector thread) holds this mutex from its
    // command to the end of the reply, so that conversions never interleave.
    static pthread_mutex_t* ConversionMutex();
    // Closes the device shared by all instances; the next conversion opens it again. For a platform
    // that is replaced while the process lives (tests).
    static void ReleaseDevice();

private:
    bool m_valid;
    int m_channel;
    int m_raw;
    int m_value;
};

#endif
