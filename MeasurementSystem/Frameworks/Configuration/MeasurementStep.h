#ifndef FRAMEWORKS_CONFIGURATION_MEASUREMENTSTEP_H
#define FRAMEWORKS_CONFIGURATION_MEASUREMENTSTEP_H

#include "Frameworks/Utilities/StdString.h"

class ItemInfoContainer;

// The settings of one step of the measurement cycle, read from its MEASUREMENT_STEP definition. A plain
// value: copies carry every field (the step results keep copies of executed steps).
class MeasurementStep
{
public:
    MeasurementStep() = default;
    MeasurementStep(const MeasurementStep& other) = default;
    MeasurementStep& operator=(const MeasurementStep& other) = default;
    ~MeasurementStep() = default;

    // Fills the record from one step's items. False when the items are null or a key is missing or
    // refused: the key is logged once, with the step and the file, and its field keeps its value, so the
    // record must not be used.
    bool ReadItems(const ItemInfoContainer* items, const StdString& file = StdString());

    int GetStepIndex() const { return m_stepIndex; }
    int GetDuration() const { return m_duration; }
    bool GetLEDOn() const { return m_ledOn; }
    bool GetStirringOn() const { return m_stirringOn; }
    bool GetADCMonitorOn() const { return m_adcMonitorOn; }
    bool GetFindStartPosition() const { return m_findStartPosition; }
    bool GetSampleValveOn() const { return m_sampleValveOn; }
    float GetMotorAngle() const { return m_motorAngle; }
    unsigned int GetMotorSpeed() const { return m_motorSpeed; }

    void SetStepIndex(int stepIndex) { m_stepIndex = stepIndex; }
    void SetDuration(int duration) { m_duration = duration; }
    void SetLEDOn(bool on) { m_ledOn = on; }
    void SetStirringOn(bool on) { m_stirringOn = on; }
    void SetADCMonitorOn(bool on) { m_adcMonitorOn = on; }
    void SetFindStartPosition(bool on) { m_findStartPosition = on; }
    void SetSampleValveOn(bool on) { m_sampleValveOn = on; }
    void SetMotorAngle(float angle) { m_motorAngle = angle; }
    void SetMotorSpeed(unsigned int speed) { m_motorSpeed = speed; }

private:
    int m_stepIndex = -1;          // 0-18 in StepNames; -1 when the configured name matches none
    int m_duration = 0;            // ms
    bool m_ledOn = false;
    bool m_stirringOn = false;
    bool m_adcMonitorOn = false;
    bool m_findStartPosition = false;
    bool m_sampleValveOn = false;
    float m_motorAngle = 0.0F;     // absolute pump angle, degrees
    unsigned int m_motorSpeed = 0; // degrees per second; 0 leaves the pump still
};

#endif
