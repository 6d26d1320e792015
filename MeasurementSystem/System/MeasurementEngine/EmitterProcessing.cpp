/*
 * Switches the LED's PWM on or off as the current step says, and passes on duty cycle and
 * frequency changes.
 */
#include "System/MeasurementEngine/EmitterProcessing.h"

#include "Drivers/PWM.h"
#include "Frameworks/Configuration/MeasurementStep.h"

EmitterProcessing::EmitterProcessing()
    : StepDeviceThread("EmitterProcessing")
{
}

void EmitterProcessing::SwitchLED()
{
    // m_step and m_pwm must be set; the PWM is called only when its state differs from the step's.
    if (m_step->GetLEDOn())
    {
        if (!m_pwm->IsEnabled())
        {
            m_pwm->Enable(true);
        }
    }
    else if (m_pwm->IsEnabled())
    {
        m_pwm->Enable(false);
    }
}

bool EmitterProcessing::SetDutyCycle(float duty)
{
    return m_pwm != nullptr && m_pwm->SetDutyCycle(duty);
}

bool EmitterProcessing::SetFrequency(float frequency)
{
    return m_pwm != nullptr && m_pwm->SetFrequency(frequency);
}
