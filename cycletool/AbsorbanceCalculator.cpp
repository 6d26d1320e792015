/*
 * Keeps three counts and turns them into a base-10 logarithm on demand; Compute stores all three
 * at once and then takes the same path as a caller of the setters.
 */
#include "cycletool/AbsorbanceCalculator.h"

#include <cmath>

bool AbsorbanceCalculator::SetDarkCount(float count)
{
    m_dark = count;
    return !std::isnan(count);
}

bool AbsorbanceCalculator::SetReferenceCount(float count)
{
    m_reference = count;
    return !std::isnan(count);
}

bool AbsorbanceCalculator::SetSampleCount(float count)
{
    m_sample = count;
    return !std::isnan(count);
}

float AbsorbanceCalculator::Calculate() const
{
    // Without this test equal counts would divide by zero.
    if (m_sample == m_dark)
    {
        return -1.0f;
    }
    // A ratio of 10 gives 1; a negative ratio gives NaN.
    const float ratio = (m_reference - m_dark) / (m_sample - m_dark);
    return static_cast<float>(std::log10(static_cast<double>(ratio)));
}

float AbsorbanceCalculator::Compute(float reference, float dark, float sample)
{
    m_reference = reference;
    m_dark = dark;
    m_sample = sample;
    return Calculate();
}
