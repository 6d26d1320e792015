#include "System/MeasurementEngine/StirBarProcessing.h"

#include "Drivers/StepperDriverBase.h"
#include "Frameworks/Configuration/MeasurementStep.h"

namespace
{
constexpr float kStirDutyCycle = 50.0F;
constexpr float kStirFrequency = 640.0F;
}  // namespace

StirBarProcessing::StirBarProcessing()
{
    SetName("StirBarProcessing");
}

void* StirBarProcessing::Run()
{
    if (Initialize())
    {
        Stir();
    }
    Exit();
    return nullptr;
}

int StirBarProcessing::Exit()
{
    return ThreadBase::Exit();
}

bool StirBarProcessing::Initialize()
{
    return ThreadBase::Initialize();
}

bool StirBarProcessing::Start()
{
    if (m_step != nullptr && m_motor != nullptr && m_step->GetStirringOn())
    {
        m_stop = false;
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

void StirBarProcessing::Join()
{
    ThreadBase::Join();
}

void StirBarProcessing::Stir()
{
    const int duration = m_step->GetDuration();
    m_motor->Run(kStirDutyCycle, kStirFrequency, duration > 0 ? static_cast<unsigned>(duration) : 0U, false);
}
