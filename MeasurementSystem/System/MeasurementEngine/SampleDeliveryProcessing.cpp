/*
 * Sets the sample valve once per run from the step's flag; nothing here switches it back
 * afterwards.
 */
#include "System/MeasurementEngine/SampleDeliveryProcessing.h"

#include "Drivers/ValvePWM.h"
#include "Frameworks/Configuration/MeasurementStep.h"

namespace
{
constexpr float kValveOpenDutyCycle = 100.0F;
}  // namespace

SampleDeliveryProcessing::SampleDeliveryProcessing()
    : StepDeviceThread("SampleDeliveryProcessing")
{
}

int SampleDeliveryProcessing::Exit()
{
    // A later Start is refused until SetStep supplies a step again.
    m_step = nullptr;
    return StepDeviceThread::Exit();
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
