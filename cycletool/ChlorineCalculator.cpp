/*
 * Runs the base's calculation on counts it has first tested for NaN, then scales the result.
 */
#include "cycletool/ChlorineCalculator.h"

float ChlorineCalculator::Calculate() const
{
    if (m_sample == m_dark)
    {
        return -kFactor;
    }
    return AbsorbanceCalculator::Calculate() * kFactor;
}

float ChlorineCalculator::Compute(float reference, float dark, float sample)
{
    // The dark count is tested first, and the first NaN ends the chain.
    if (!SetDarkCount(dark) || !SetReferenceCount(reference) || !SetSampleCount(sample))
    {
        return 0.0f;
    }
    return Calculate();
}
