/*
 * Reads one ADC channel through sysfs, going back to the attribute files on each call and caching
 * no value. Open has to succeed first, since it supplies the channel number that the raw path is
 * built from. A voltage takes two reads, the raw count and then the scale, and an output argument
 * is written only after its text has parsed.
 */
#include "Drivers/SysfsADC.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Drivers/SysfsFile.h"
#include "Platform/BoardWiring.h"

namespace
{
const char* const kDeviceFolder = "/sys/bus/iio/devices/iio:device0/";
const char* const kScaleFile = "in_voltage_scale";
const int kHighestChannel = Board::kAdcChannels - 1;
}  // namespace

bool SysfsADC::Open(int channel)
{
    if (channel < 0 || channel > kHighestChannel)
    {
        return false;
    }
    if (!SysfsFile::DirectoryExists(kDeviceFolder))
    {
        PrintDriverMessage(stderr, "ADC: device does not exist\n");
        return false;
    }
    // Set only after both checks pass, so a failed Open on a new object leaves -1, which ReadRaw
    // refuses.
    m_channel = channel;
    return true;
}

StdString SysfsADC::GetRawPath() const
{
    char name[100];
    std::snprintf(name, sizeof(name), "in_voltage%d_raw", m_channel);
    return StdString(kDeviceFolder) + name;
}

StdString SysfsADC::GetScalePath() const
{
    return StdString(kDeviceFolder) + kScaleFile;
}

bool SysfsADC::ReadRaw(int& raw)
{
    if (m_channel < 0)
    {
        return false;
    }
    StdString word;
    if (!SysfsFile::ReadWord(GetRawPath(), word))
    {
        PrintDriverMessage(stderr, "ADC: can't read raw counts\n");
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 10);
    // The whole word must be digits: "12x" stops at the x and fails. The limits keep the cast to
    // int from overflowing.
    if (word.empty() || *end != '\0' || errno != 0 || value > 0x7FFFFFFFL || value < -0x7FFFFFFFL)
    {
        return false;
    }
    raw = static_cast<int>(value);
    return true;
}

bool SysfsADC::ReadScale(float& scale)
{
    StdString word;
    if (!SysfsFile::ReadWord(GetScalePath(), word))
    {
        PrintDriverMessage(stderr, "ADC: can't read the reference\n");
        return false;
    }
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0')
    {
        return false;
    }
    scale = value;
    return true;
}

bool SysfsADC::ReadVoltage(float& volts)
{
    int raw;
    float scale;
    if (!ReadRaw(raw) || !ReadScale(scale))
    {
        return false;
    }
    // A raw count of 512 with a scale of 2.0 gives 512 * 2.0 / 1024 = 1.0.
    volts = static_cast<float>(raw) * scale / 1024.0f;
    return true;
}
