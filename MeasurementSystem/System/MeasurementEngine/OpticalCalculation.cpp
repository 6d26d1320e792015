/*
 * Reduces detector values to a mean and a deviation, plain or trimmed, and turns three means into
 * a concentration. Transmittance feeds Absorbance, whose result feeds Concentration. No state is
 * kept between calls, so the caller carries each result to the next function.
 */
#include "System/MeasurementEngine/OpticalCalculation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace OpticalCalculation
{
namespace
{
// The number of values kept after trimming; 0 when the reject counts leave none. The counts are summed
// wide so that a huge count cannot wrap around into a small one.
size_t KeptCount(size_t n, unsigned high, unsigned low)
{
    const uint64_t rejected = static_cast<uint64_t>(high) + static_cast<uint64_t>(low);
    if (n == 0 || rejected >= n)
    {
        return 0;
    }
    return n - static_cast<size_t>(rejected);
}
}  // namespace

double Mean(const std::vector<double>& values)
{
    if (values.empty())
    {
        return 0.0;
    }
    double sum = 0.0;
    for (double value : values)
    {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

double StandardDeviation(const std::vector<double>& values)
{
    if (values.empty())
    {
        return 0.0;
    }
    const double mean = Mean(values);
    double sum = 0.0;
    for (double value : values)
    {
        sum += (value - mean) * (value - mean);
    }
    return std::sqrt(sum / static_cast<double>(values.size()));
}

double TrimmedMean(std::vector<double>& values, unsigned high, unsigned low)
{
    std::sort(values.begin(), values.end());
    const size_t kept = KeptCount(values.size(), high, low);
    if (kept == 0)
    {
        return 0.0;
    }
    double sum = 0.0;
    // In ascending order the kept values start at index low. With 10 values, high 2 and low 3,
    // kept is 5 and indices 3 to 7 are summed.
    for (size_t i = low; i < low + kept; ++i)
    {
        sum += values[i];
    }
    return sum / static_cast<double>(kept);
}

double TrimmedStandardDeviation(std::vector<double>& values, unsigned high, unsigned low)
{
    // This call also sorts the values, so the loop below covers exactly those the mean came from.
    const double mean = TrimmedMean(values, high, low);
    const size_t kept = KeptCount(values.size(), high, low);
    if (kept == 0)
    {
        return 0.0;
    }
    double sum = 0.0;
    for (size_t i = low; i < low + kept; ++i)
    {
        sum += (values[i] - mean) * (values[i] - mean);
    }
    return std::sqrt(sum / static_cast<double>(kept));
}

double Transmittance(double dark, double reference, double sample)
{
    // Both tests keep the quotient positive and its divisor nonzero, as the logarithm in
    // Absorbance needs. Dark 100, reference 1100 and sample 600 give 0.5, hence an absorbance of
    // about 0.301.
    if (sample > dark && reference > dark)
    {
        return (sample - dark) / (reference - dark);
    }
    return 1.0;
}

double Absorbance(double transmittance)
{
    return -std::log10(transmittance);
}

double Concentration(double cellConstant, double absorbance)
{
    return cellConstant * absorbance;
}
}  // namespace OpticalCalculation
