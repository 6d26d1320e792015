#ifndef SYSTEM_MEASUREMENTENGINE_REAGENTDELIVERYPROCESSING_H
#define SYSTEM_MEASUREMENTENGINE_REAGENTDELIVERYPROCESSING_H

#include "System/MeasurementEngine/StepDeviceThread.h"

class MeasurementStep;
class StepperDriverMotor;

// The reagent pump's device thread: turns the pump forward to the step's absolute angle, or searches the
// pump's home position. The home search also runs on its own after priming, in the caller's thread.
class ReAgentDeliveryProcessing : public StepDeviceThread
{
public:
    ReAgentDeliveryProcessing();
    ~ReAgentDeliveryProcessing() override = default;

    int Exit() override;

    void SetDevice(StepperDriverMotor* motor) { m_motor = motor; }

    void PerformReAgentProcessing();
    // Speed in degrees per second; true when the home position was found.
    bool FindHomePosition(double speed);

    double GetCurrentAngle() const { return m_currentAngle; }

    // The forward turn from current to target; the pump never turns back.
    static double GetForwardAngle(double current, double target);
    // 1000 x angle / speed ms, at most the duration; 0 when the speed is 0 or the angle below 1 degree.
    static unsigned CalculateMotorTurnTime(float angle, unsigned duration, unsigned speed);

private:
    bool HasDevices() const override { return m_motor != nullptr; }
    // Starts only for a step that moves the pump (speed not 0).
    bool StepNeedsDevice(const MeasurementStep& step) const override;
    void Work() override { PerformReAgentProcessing(); }

    double m_currentAngle = 0.0;
    StepperDriverMotor* m_motor = nullptr;
};

#endif
