#include "System/MeasurementEngine/MeasurementLEDController.h"

#include <chrono>
#include <climits>
#include <thread>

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
    m_dutyCycle = SearchDutyCycle(
        m_dutyCycle, m_targetLevel, m_deviation, m_adjustStep, [this](double duty) { return MeasureAtDutyCycle(duty); },
        m_level);
}

double MeasurementLEDController::SearchDutyCycle(double start, double target, double deviation, double step,
                                                 const Measure& measure, double& level)
{
    double duty = start;
    level = measure(duty);
    if (!(step > 0.0))
    {
        return duty;
    }
    const double tolerance = target * deviation / 100.0;
    while (level > target + tolerance)
    {
        if (duty <= 0.0)
        {
            duty = 0.0;
            break;
        }
        duty -= step;
        level = measure(duty);
    }
    while (level < target - tolerance)
    {
        if (duty >= 100.0)
        {
            duty = 100.0;
            break;
        }
        duty += step;
        level = measure(duty);
    }
    return duty;
}

double MeasurementLEDController::MeasureAtDutyCycle(double duty)
{
    m_emitter->SetDutyCycle(static_cast<float>(duty));
    m_emitter->SetStep(m_step);
    m_emitter->Start();
    m_emitter->Join();

    const int settle = m_settleTime > 0 ? m_settleTime : 0;
    const long long micros = static_cast<long long>(settle) * 1000;
    if (micros > 999999)
    {
        // Whole seconds only: the remainder of a settle time above a second is not waited.
        std::this_thread::sleep_for(std::chrono::seconds(micros / 1000000));
    }
    else
    {
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
    }

    m_detector->SetStep(m_step);
    m_detector->Start();
    m_detector->Join();

    const int duration = m_step->GetDuration() > 0 ? m_step->GetDuration() : 0;
    const long long total = static_cast<long long>(m_totalTime) + duration + settle;
    m_totalTime = total > INT_MAX ? INT_MAX : static_cast<int>(total);
    return m_detector->CalculateMean();
}

double MeasurementLEDController::EstimateDutyCycle(double reference, double duty, double dark, double target)
{
    double estimate = 100.0;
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
