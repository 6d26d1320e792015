#ifndef FRAMEWORKS_UTILITIES_ADCSTATUSINFO_H
#define FRAMEWORKS_UTILITIES_ADCSTATUSINFO_H

#include <cstdint>
#include <list>

#include "Frameworks/Utilities/TimeSpec.h"
#include "Frameworks/Utilities/XMLData.h"

// One sample of a board-ADC input and when it was taken.
struct AdcSample
{
    uint32_t seconds = 0;
    uint32_t nanoseconds = 0;
    int value = 0;
};

// An ADC sampling request (input, count, spacing) and, in the answer, the samples in the order taken.
class AdcStatusInfo : public XMLData
{
public:
    static constexpr uint32_t kMaxChannel = 65535;
    static constexpr uint32_t kMaxSampleCount = 255;

    AdcStatusInfo() = default;
    AdcStatusInfo(const AdcStatusInfo& other) = default;
    ~AdcStatusInfo() override = default;

    AdcStatusInfo& operator=(const AdcStatusInfo& other);

    uint16_t GetChannel() const { return static_cast<uint16_t>(m_channel); }
    void SetChannel(uint32_t channel) { m_channel = channel > kMaxChannel ? kMaxChannel : channel; }
    uint32_t GetSampleCount() const { return m_sampleCount; }
    void SetSampleCount(uint32_t count) { m_sampleCount = count > kMaxSampleCount ? kMaxSampleCount : count; }
    // A new record's interval is the current time, as with every new TimeSpec; a request sets it.
    TimeSpec& GetInterval() { return m_interval; }
    const TimeSpec& GetInterval() const { return m_interval; }
    void SetInterval(const TimeSpec& interval) { m_interval = interval; }
    float GetFloatValue() const { return m_floatValue; }
    void SetFloatValue(float value) { m_floatValue = value < 0.0F ? 0.0F : value; }

    // True when the list grew by exactly one.
    bool AddSample(uint32_t seconds, uint32_t nanoseconds, int value);
    std::list<AdcSample>& GetSamples() { return m_samples; }
    const std::list<AdcSample>& GetSamples() const { return m_samples; }

private:
    TimeSpec m_interval;
    uint32_t m_channel = 0;
    uint32_t m_sampleCount = 0;
    float m_floatValue = 0.0F;
    std::list<AdcSample> m_samples;
};

#endif
