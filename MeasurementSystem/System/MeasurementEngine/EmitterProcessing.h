#ifndef SYSTEM_MEASUREMENTENGINE_EMITTERPROCESSING_H
#define SYSTEM_MEASUREMENTENGINE_EMITTERPROCESSING_H

#include "Frameworks/Threading/ThreadBase.h"

class MeasurementStep;
class PWM;

// The LED emitter's device thread: switches the LED on or off as the step says. The LED adjustment also
// sets the duty cycle through it between trials.
class EmitterProcessing : public ThreadBase
{
public:
    EmitterProcessing();
    ~EmitterProcessing() override = default;

    void* Run() override;
    void Kill() override { m_stop = true; }
    int Exit() override;
    bool Initialize() override;

    void SetStep(MeasurementStep* step) { m_step = step; }
    void SetDevice(PWM* pwm) { m_pwm = pwm; }
    bool Start();
    void Join();

    void SwitchLED();
    // Without a PWM nothing happens (false).
    bool SetDutyCycle(float duty);
    bool SetFrequency(float frequency);

private:
    bool m_stop = false;
    MeasurementStep* m_step = nullptr;
    PWM* m_pwm = nullptr;
};

#endif
