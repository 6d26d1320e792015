#ifndef SYSTEM_MEASUREMENTENGINE_REAGENTDELIVERYPROCESSING_H
#define SYSTEM_MEASUREMENTENGINE_REAGENTDELIVERYPROCESSING_H

#include "Frameworks/Threading/ThreadBase.h"

class MeasurementStep;
class StepperDriverMotor;

// The reagent pump's device thread: turns the pump forward to the step's absolute angle, or searches the
// pump's home position. The home search also runs on its own after priming, in the caller's thread.
class ReAgentDeliveryProcessing : public ThreadBase
{
public:
    ReAgentDeliveryProcessing();
    ~ReAgentDeliveryProcessing() override = default;

    void* Run() override;
    void Kill() override { m_stop = true; }
    int Exit() override;
    bool Initialize() override;

    void SetStep(MeasurementStep* step) { m_step = step; }
    void SetDevice(StepperDriverMotor* motor) { m_motor = motor; }
    // Starts only for a step that moves the pump (speed not 0).
    bool Start();
    void Join();

    void PerformReAgentProcessing();
    // Speed in degrees per second; true when the home position was found.
    bool FindHomePosition(double speed);

    double GetCurrentAngle() const { return m_currentAngle; }

    // The forward turn from current to target; the pump never turns back.
    static double GetForwardAngle(double current, double target);
    // 1000 x angle / speed ms, at most the duration; 0 when the speed is 0 or the angle below 1 degree.
    static unsigned CalculateMotorTurnTime(float angle, unsigned duration, unsigned speed);

private:
    bool m_stop = false;
    double m_currentAngle = 0.0;
    MeasurementStep* m_step = nullptr;
    StepperDriverMotor* m_motor = nullptr;
};

#endif
