/*
 * Switches a valve through an owned PWM channel: Init creates it, ValveOn configures it with the
 * stored frequency and the given duty cycle, and ValveOff disables it but keeps it for the next
 * ValveOn.
 */
#include "cycletool/ValvePWM.h"

#include "cycletool/Console.h"

ValvePWM::ValvePWM(uint8_t channel, uint16_t frequency) : m_channel(channel), m_frequency(frequency)
{
}

bool ValvePWM::Init()
{
    // A repeated Init releases the channel before claiming it again: it is exported only once.
    m_pwm.reset();
    m_pwm = std::make_unique<PWM>(m_channel);
    m_valid = true;
    return true;
}

bool ValvePWM::ValveOn(float dutyCycle)
{
    // Until Init has run, m_pwm is null and must not be dereferenced.
    if (!m_valid)
    {
        return false;
    }
    if (!m_pwm->Configure(m_frequency, dutyCycle))
    {
        ConsoleLine("ValvePWM::ValveOn: valve did not successfully turn on");
        return false;
    }
    return true;
}

bool ValvePWM::ValveOff()
{
    if (!m_valid)
    {
        return false;
    }
    if (!m_pwm->Enable(false))
    {
        ConsoleLine("ValvePWM::ValveOff: error turning valve off");
        return false;
    }
    return true;
}
