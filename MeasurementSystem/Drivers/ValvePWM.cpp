/*
 * Drives a valve through a PWM object that Init creates; on and off requests fail until then.
 * Switching on applies the caller's duty cycle, waits out the kick time, then changes to the hold
 * duty cycle.
 */
#include "Drivers/ValvePWM.h"

#include "Drivers/Delay.h"
#include "Drivers/SysfsFile.h"

ValvePWM::ValvePWM(uint8_t channel, uint16_t frequency) : m_channel(channel), m_frequency(frequency)
{
}

ValvePWM::~ValvePWM()
{
    delete m_pwm;
}

bool ValvePWM::Init()
{
    // Init may be repeated: the previous PWM is deleted before its replacement is made.
    delete m_pwm;
    m_pwm = new PWM(m_channel);
    m_valid = true;
    return true;
}

void ValvePWM::SetHold(int kickMs, float holdDutyCycle)
{
    m_kickTime = kickMs;
    m_holdDutyCycle = holdDutyCycle;
}

bool ValvePWM::ValveOn(float dutyCycle)
{
    if (!m_valid)
    {
        return false;
    }
    if (!m_pwm->Configure(m_frequency, dutyCycle))
    {
        PrintDriverMessage(stdout, "ValvePWM::ValveOn: valve did not successfully turn on\n");
        return false;
    }
    // With the default of -1 there is no hold phase, and the caller's duty cycle stays applied.
    if (m_kickTime <= 0)
    {
        return true;
    }
    Delay(static_cast<unsigned int>(m_kickTime), true);
    return m_pwm->Configure(m_frequency, m_holdDutyCycle);
}

bool ValvePWM::ValveOff()
{
    if (!m_valid)
    {
        return false;
    }
    if (!m_pwm->Enable(false))
    {
        PrintDriverMessage(stdout, "ValvePWM::ValveOff: error turning valve off\n");
        return false;
    }
    return true;
}
