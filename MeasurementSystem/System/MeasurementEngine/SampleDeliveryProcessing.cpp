#include "System/MeasurementEngine/SampleDeliveryProcessing.h"

#include "Drivers/ValvePWM.h"
#include "Frameworks/Configuration/MeasurementStep.h"

namespace
{
constexpr float kValveOpenDutyCycle = 100.0F;
}  // namespace

SampleDeliveryProcessing::SampleDeliveryProcessing()
{
    SetName("SampleDeliveryProcessing");
}

void* SampleDeliveryProcessing::Run()
{
    if (Initialize())
    {
        SwitchValve();
    }
    Exit();
    return nullptr;
}

int SampleDeliveryProcessing::Exit()
{
    m_step = nullptr;
    return ThreadBase::Exit();
}

bool SampleDeliveryProcessing::Initialize()
{
    return ThreadBase::Initialize();
}

bool SampleDeliveryProcessing::Start()
{
    if (m_step != nullptr && m_valve != nullptr)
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

void SampleDeliveryProcessing::Join()
{
    ThreadBase::Join();
}

void SampleDeliveryProcessing::SwitchValve()
{
    if (m_step->GetSampleValveOn())
    {
        m_valve->ValveOn(kValveOpenDutyCycle);
    }
    else
    {
        m_valve->ValveOff();
    }
}
