/*
 * Copies an ADC record by hand, base part first and then the samples one by one, and appends new
 * samples in the order they are passed in.
 */
#include "Frameworks/Utilities/AdcStatusInfo.h"

AdcStatusInfo& AdcStatusInfo::operator=(const AdcStatusInfo& other)
{
    // Without this test, clearing the list would empty the source of a self-assignment.
    if (this == &other)
    {
        return *this;
    }
    XMLData::operator=(other);
    m_interval = other.m_interval;
    m_channel = other.m_channel;
    m_sampleCount = other.m_sampleCount;
    m_floatValue = other.m_floatValue;
    m_samples.clear();
    for (const AdcSample& sample : other.m_samples)
    {
        m_samples.push_back(sample);
    }
    return *this;
}

bool AdcStatusInfo::AddSample(uint32_t seconds, uint32_t nanoseconds, int value)
{
    const size_t before = m_samples.size();
    m_samples.push_back(AdcSample{seconds, nanoseconds, value});
    return m_samples.size() == before + 1;
}
