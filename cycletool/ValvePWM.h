#ifndef CYCLETOOL_VALVEPWM_H
#define CYCLETOOL_VALVEPWM_H

#include <cstdint>
#include <memory>

#include "Drivers/PWM.h"

// The sample valve's solenoid on a PWM channel, opened at the duty cycle asked for (no kick and hold).
// The channel is claimed by Init; before it every operation is false without a message.
class ValvePWM
{
public:
    ValvePWM(uint8_t channel, uint16_t frequency);
    ValvePWM(const ValvePWM&) = delete;
    ValvePWM& operator=(const ValvePWM&) = delete;

    // Claims the channel; the PWM's own validity shows in the later operations.
    bool Init();
    bool ValveOn(float dutyCycle);
    bool ValveOff();

private:
    bool m_valid = false;
    std::unique_ptr<PWM> m_pwm;
    uint8_t m_channel;
    uint16_t m_frequency;
};

#endif
