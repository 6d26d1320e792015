#ifndef DRIVERS_VALVEPWM_H
#define DRIVERS_VALVEPWM_H

#include <cstdint>

#include "Drivers/PWM.h"

// The sample valve's solenoid on a PWM channel: opened fully for the kick time (a busy wait), then
// held at the hold duty cycle. Messages go to stdout.
class ValvePWM
{
public:
    ValvePWM(uint8_t channel, uint16_t frequency);
    ~ValvePWM();
    ValvePWM(const ValvePWM&) = delete;
    ValvePWM& operator=(const ValvePWM&) = delete;

    // Claims the channel; the PWM's own validity shows in the later operations.
    bool Init();
    void SetHold(int kickMs, float holdDutyCycle);
    bool ValveOn(float dutyCycle);
    bool ValveOff();

    bool IsValid() const { return m_valid; }

private:
    bool m_valid = false;
    PWM* m_pwm = nullptr;
    uint8_t m_channel;
    uint16_t m_frequency;
    int m_kickTime = -1;
    float m_holdDutyCycle = 100.0f;
};

#endif
