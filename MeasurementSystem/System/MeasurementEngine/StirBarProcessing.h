#ifndef SYSTEM_MEASUREMENTENGINE_STIRBARPROCESSING_H
#define SYSTEM_MEASUREMENTENGINE_STIRBARPROCESSING_H

#include "System/MeasurementEngine/StepDeviceThread.h"

class MeasurementStep;
class StepperDriverBase;

// The stir bar's device thread: runs the stir-bar motor for the step's duration.
class StirBarProcessing : public StepDeviceThread
{
public:
    StirBarProcessing();
    ~StirBarProcessing() override = default;

    void SetDevice(StepperDriverBase* motor) { m_motor = motor; }

    void Stir();

private:
    bool HasDevices() const override { return m_motor != nullptr; }
    // Starts only for a step that stirs.
    bool StepNeedsDevice(const MeasurementStep& step) const override;
    void Work() override { Stir(); }

    StepperDriverBase* m_motor = nullptr;
};

#endif
