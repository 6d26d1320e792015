#ifndef CYCLETOOL_CHLORINECALCULATOR_H
#define CYCLETOOL_CHLORINECALCULATOR_H

#include "cycletool/AbsorbanceCalculator.h"

// Chlorine concentration: the absorbance times the cell's factor. Hides the base's Calculate and
// Compute (nothing here is virtual).
class ChlorineCalculator : public AbsorbanceCalculator
{
public:
    // The float nearest to 1714.8182.
    static constexpr float kFactor = 1714.8182f;

    float Calculate() const;
    // Reference, dark, sample; a NaN count gives 0, and the counts after it keep their earlier values.
    float Compute(float reference, float dark, float sample);
};

#endif
