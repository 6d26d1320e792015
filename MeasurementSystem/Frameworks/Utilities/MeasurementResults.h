#ifndef FRAMEWORKS_UTILITIES_MEASUREMENTRESULTS_H
#define FRAMEWORKS_UTILITIES_MEASUREMENTRESULTS_H

#include "Frameworks/Utilities/TimeInfo.h"
#include "Frameworks/Utilities/XMLData.h"

// The outcome of one measurement cycle.
class MeasurementResults : public XMLData
{
public:
    MeasurementResults() = default;
    MeasurementResults(const MeasurementResults& other) = default;
    ~MeasurementResults() override = default;

    // Copies the values, the index and the time; the document reference stays.
    MeasurementResults& operator=(const MeasurementResults& other);

    double GetChlorine() const { return m_chlorine; }
    double GetAbsorbance() const { return m_absorbance; }
    double GetTransmittance() const { return m_transmittance; }
    double GetDarkCount() const { return m_darkCount; }
    double GetReferenceCount() const { return m_referenceCount; }
    double GetSampleCount() const { return m_sampleCount; }
    int GetIndex() const { return m_index; }
    TimeInfo GetTime() const { return m_time; }

    void SetChlorine(double value) { m_chlorine = value; }
    void SetAbsorbance(double value) { m_absorbance = value; }
    void SetTransmittance(double value) { m_transmittance = value; }
    void SetDarkCount(double value) { m_darkCount = value; }
    void SetReferenceCount(double value) { m_referenceCount = value; }
    void SetSampleCount(double value) { m_sampleCount = value; }
    void SetIndex(int index) { m_index = index; }
    void SetTime(const TimeInfo& time) { m_time = time; }

    // Adds a MEASUREMENT element at the document's current position; true when it and every attribute
    // were written, false without a document.
    virtual bool SetXML();

private:
    double m_chlorine = 99999.9;  // a result that was never computed
    double m_absorbance = 0.0;
    double m_transmittance = 0.0;
    double m_darkCount = 0.0;
    double m_referenceCount = 0.0;
    double m_sampleCount = 0.0;
    int m_index = 0;
    TimeInfo m_time;
};

#endif
