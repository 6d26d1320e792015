#ifndef SYSTEM_MEASUREMENTENGINE_OPTICALCALCULATION_H
#define SYSTEM_MEASUREMENTENGINE_OPTICALCALCULATION_H

#include <vector>

// The arithmetic of the measurement: statistics over one acquisition's detector values and the optical
// results from the dark, reference and reacted-sample means. Every statistic over no values is 0.
namespace OpticalCalculation
{
double Mean(const std::vector<double>& values);
// Population form (divided by n).
double StandardDeviation(const std::vector<double>& values);

// Both sort the values ascending in place, then leave out the `low` lowest and `high` highest values.
// 0 when that leaves nothing.
double TrimmedMean(std::vector<double>& values, unsigned high, unsigned low);
double TrimmedStandardDeviation(std::vector<double>& values, unsigned high, unsigned low);

// (S - D) / (R - D) when both lie above the dark level, otherwise 1.0.
double Transmittance(double dark, double reference, double sample);
// -log10(T); T = 1.0 gives negative zero.
double Absorbance(double transmittance);
double Concentration(double cellConstant, double absorbance);
}  // namespace OpticalCalculation

#endif
