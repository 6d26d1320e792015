#ifndef SYSTEM_MEASUREMENTENGINE_STIRBARPROCESSING_H
#define SYSTEM_MEASUREMENTENGINE_STIRBARPROCESSING_H

#include "Frameworks/Threading/ThreadBase.h"

class MeasurementStep;
class StepperDriverBase;

// The stir bar's device thread: runs the stir-bar motor for the step's duration.
class StirBarProcessing : public ThreadBase
{
public:
    StirBarProcessing();
    ~StirBarProcessing() override = default;

    void* Run() override;
    void Kill() override { m_stop = true; }
    int Exit() override;
    bool Initialize() override;

    void SetStep(MeasurementStep* step) { m_step = step; }
    void SetDevice(StepperDriverBase* motor) { m_motor = motor; }
    // Starts only for a step that stirs.
    bool Start();
    void Join();

    void Stir();

private:
    MeasurementStep* m_step = nullptr;
    StepperDriverBase* m_motor = nullptr;
    bool m_stop = false;
};

#endif
