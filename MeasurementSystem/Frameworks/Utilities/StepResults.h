#ifndef FRAMEWORKS_UTILITIES_STEPRESULTS_H
#define FRAMEWORKS_UTILITIES_STEPRESULTS_H

#include <vector>

#include "Frameworks/Configuration/MeasurementStep.h"
#include "Frameworks/Utilities/DetectorInformation.h"
#include "Frameworks/Utilities/XMLData.h"

// The detector readings of one executed measurement step, with the step's definition.
class StepResults : public XMLData
{
public:
    StepResults() = default;
    StepResults(const StepResults& other) = default;
    StepResults& operator=(const StepResults& other) = default;
    ~StepResults() override { Clear(); }

    void Clear() { m_readings.clear(); }
    // Takes over copies of the other record's document reference, readings and step.
    void CopyFrom(const StepResults& other);

    std::vector<DetectorInformation>& GetReadings() { return m_readings; }
    const std::vector<DetectorInformation>& GetReadings() const { return m_readings; }
    MeasurementStep& GetStep() { return m_step; }
    const MeasurementStep& GetStep() const { return m_step; }
    void SetReadings(const std::vector<DetectorInformation>& readings) { m_readings = readings; }
    void SetStep(const MeasurementStep& step) { m_step = step; }

private:
    std::vector<DetectorInformation> m_readings;
    MeasurementStep m_step;
};

#endif
