#include "System/MeasurementEngine/EmitterProcessing.h"

#include "Drivers/PWM.h"
#include "Frameworks/Configuration/MeasurementStep.h"

EmitterProcessing::EmitterProcessing()
{
    SetName("EmitterProcessing");
}

void* EmitterProcessing::Run()
{
    if (Initialize())
    {
        SwitchLED();
    }
    Exit();
    return nullptr;
}

int EmitterProcessing::Exit()
{
    return ThreadBase::Exit();
}

bool EmitterProcessing::Initialize()
{
    return ThreadBase::Initialize();
}

bool EmitterProcessing::Start()
{
    m_stop = false;
    if (m_step != nullptr && m_pwm != nullptr)
    {
        if (CreateThread())
        {
            return true;
        }
        Detach();
    }
    m_step = nullptr;
    SetThreadId(0);
    return false;
}

void EmitterProcessing::Join()
{
    ThreadBase::Join();
}

void EmitterProcessing::SwitchLED()
{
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
