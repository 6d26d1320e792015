#ifndef CYCLETOOL_ABSORBANCECALCULATOR_H
#define CYCLETOOL_ABSORBANCECALCULATOR_H

// Absorbance from the dark, reference and reacted-sample counts: log10((reference - dark) /
// (sample - dark)), in single precision but for the logarithm. Equal sample and dark counts give -1.
class AbsorbanceCalculator
{
public:
    // Each stores the count; false when it is NaN (stored all the same).
    bool SetDarkCount(float count);
    bool SetReferenceCount(float count);
    bool SetSampleCount(float count);

    float Calculate() const;
    // Note the order: reference, dark, sample. No NaN test.
    float Compute(float reference, float dark, float sample);

protected:
    float m_dark = 0.0f;
    float m_reference = 0.0f;
    float m_sample = 0.0f;
};

#endif
