#ifndef SYSTEM_MEASUREMENTENGINE_EMITTERPROCESSING_H
#define SYSTEM_MEASUREMENTENGINE_EMITTERPROCESSING_H

#include "System/MeasurementEngine/StepDeviceThread.h"

class PWM;

// The LED emitter's device thread: switches the LED on or off as the step says. The LED adjustment also
// sets the duty cycle through it between trials.
class EmitterProcessing : public StepDeviceThread
{
public:
    EmitterProcessing();
    ~EmitterProcessing() override = default;

    void SetDevice(PWM* pwm) { m_pwm = pwm; }

    void SwitchLED();
    // Without a PWM nothing happens (false).
    bool SetDutyCycle(float duty);
    bool SetFrequency(float frequency);

private:
    bool HasDevices() const override { return m_pwm != nullptr; }
    void Work() override { SwitchLED(); }

    PWM* m_pwm = nullptr;
};

#endif
