/*
 * Stirs with a single motor call at fixed duty cycle and frequency; only the run length comes from
 * the step.
 */
#include "System/MeasurementEngine/StirBarProcessing.h"

#include "Drivers/StepperDriverBase.h"
#include "Frameworks/Configuration/MeasurementStep.h"

namespace
{
constexpr float kStirDutyCycle = 50.0F;
constexpr float kStirFrequency = 640.0F;
}  // namespace

StirBarProcessing::StirBarProcessing()
    : StepDeviceThread("StirBarProcessing")
{
}

bool StirBarProcessing::StepNeedsDevice(const MeasurementStep& step) const
{
    return step.GetStirringOn();
}

void StirBarProcessing::Stir()
{
    const int duration = m_step->GetDuration();
    // A negative duration counts as 0, because the cast alone would wrap it to a huge unsigned
    // value.
    m_motor->Run(kStirDutyCycle, kStirFrequency, duration > 0 ? static_cast<unsigned>(duration) : 0U, false);
}
