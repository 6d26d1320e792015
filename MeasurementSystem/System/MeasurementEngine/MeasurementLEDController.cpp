/*
 * Finds the LED duty cycle that brings the detector's mean level into a band around the target.
 * The thread's work runs SearchDutyCycle, which knows nothing of the hardware and calls back into
 * MeasureAtDutyCycle for each trial; that runs the borrowed emitter and detector threads one after
 * the other. A trial cut short returns nothing, which passes up through the search, so the stored
 * duty changes only after a complete search.
 */
#include "System/MeasurementEngine/MeasurementLEDController.h"

#include <climits>

#include "Drivers/Delay.h"
#include "Frameworks/Configuration/MeasurementStep.h"
#include "System/MeasurementEngine/DetectorProcessing.h"
#include "System/MeasurementEngine/EmitterProcessing.h"

bool MeasurementLEDController::Initialize()
{
    m_totalTime = 0;
    m_level = 0.0;
    return StepDeviceThread::Initialize();
}

bool MeasurementLEDController::StepNeedsDevice(const MeasurementStep& step) const
{
    return step.GetADCMonitorOn();
}

void MeasurementLEDController::ForgetOnFailedStart()
{
    m_detector = nullptr;
    m_emitter = nullptr;
}

void MeasurementLEDController::AdjustDutyCycle()
{
    const std::optional<double> duty = SearchDutyCycle(
        m_dutyCycle, m_targetLevel, m_deviation, m_adjustStep, [this](double trial) { return MeasureAtDutyCycle(trial); },
        m_level);
    if (duty)
    {
        m_dutyCycle = *duty;
    }
}

std::optional<double> MeasurementLEDController::SearchDutyCycle(double start, double target, double deviation,
                                                                double step, const Measure& measure, double& level)
{
    // One trial; false when it was cut short.
    const auto trial = [&](double duty) {
        const std::optional<double> measured = measure(duty);
        if (measured)
        {
            level = *measured;
        }
        return measured.has_value();
    };
    double duty = start;
    if (!trial(duty))
    {
        return std::nullopt;
    }
    if (!(step > 0.0))
    {
        return duty;
    }
    // The deviation is a percentage of the target: 2000000 with 25 gives a tolerance of 500000, so
    // a level from 1500000 to 2500000 ends the search.
    const double tolerance = target * deviation / 100.0;
    while (level > target + tolerance)
    {
        if (duty <= 0.0)
        {
            duty = 0.0;
            break;
        }
        duty -= step;
        if (!trial(duty))
        {
            return std::nullopt;
        }
    }
    // Runs also after the downward pass, when its last step went past the band. It stops at the
    // first level not below the band, so the two passes cannot alternate for ever.
    while (level < target - tolerance)
    {
        if (duty >= 100.0)
        {
            duty = 100.0;
            break;
        }
        duty += step;
        if (!trial(duty))
        {
            return std::nullopt;
        }
    }
    return duty;
}

std::optional<double> MeasurementLEDController::MeasureAtDutyCycle(double duty)
{
    m_emitter->SetDutyCycle(static_cast<float>(duty));
    m_emitter->SetStep(m_step);
    m_emitter->Start();
    m_emitter->Join();

    // Whole seconds only above a second: the remainder of such a settle time is not waited.
    const int settle = m_settleTime > 0 ? m_settleTime : 0;
    const int settleWait = settle >= 1000 ? settle / 1000 * 1000 : settle;
    if (!Delay(static_cast<unsigned>(settleWait), false))
    {
        return std::nullopt;
    }

    m_detector->SetStep(m_step);
    m_detector->Start();
    m_detector->Join();
    if (DelaysStopped())
    {
        return std::nullopt;
    }

    const int duration = m_step->GetDuration() > 0 ? m_step->GetDuration() : 0;
    // Added in a wider type, so that a long run of trials stops at INT_MAX instead of overflowing.
    const long long total = static_cast<long long>(m_totalTime) + duration + settle;
    m_totalTime = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    return m_detector->CalculateMean();
}

double MeasurementLEDController::EstimateDutyCycle(double reference, double duty, double dark, double target)
{
    double estimate = 100.0;
    // A reference not above the dark level gives no usable slope, and an equal one would divide by
    // zero, so full duty stands. With dark 200000, reference 3800000, duty 50 and target 2000000
    // the estimate is 1800000 * 50 / 3600000 = 25.
    if (reference > dark)
    {
        estimate = (target - dark) * duty / (reference - dark);
    }
    if (estimate < 0.0)
    {
        return 0.0;
    }
    if (estimate > 100.0)
    {
        return 100.0;
    }
    return estimate;
}
