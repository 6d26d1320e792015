#ifndef SYSTEM_MEASUREMENTENGINE_MEASUREMENTLEDCONTROLLER_H
#define SYSTEM_MEASUREMENTENGINE_MEASUREMENTLEDCONTROLLER_H

#include <functional>
#include <optional>

#include "System/MeasurementEngine/StepDeviceThread.h"

class DetectorProcessing;
class EmitterProcessing;
class MeasurementStep;

// The LED-adjustment step: steps the LED duty cycle until the detector's mean level lies within a band
// around the target, measuring each trial duty with the cycle's emitter and detector threads.
class MeasurementLEDController : public StepDeviceThread
{
public:
    // The level at a trial duty; none when the trial was cut short.
    using Measure = std::function<std::optional<double>(double duty)>;

    MeasurementLEDController() = default;
    ~MeasurementLEDController() override = default;

    bool Initialize() override;

    void SetDetector(DetectorProcessing* detector) { m_detector = detector; }
    void SetEmitter(EmitterProcessing* emitter) { m_emitter = emitter; }
    void SetDarkMean(double darkMean) { m_darkMean = darkMean; }
    void SetTargetLevel(double targetLevel) { m_targetLevel = targetLevel; }
    void SetDeviation(double deviation) { m_deviation = deviation; }
    void SetAdjustStep(double adjustStep) { m_adjustStep = adjustStep; }
    void SetDutyCycle(double dutyCycle) { m_dutyCycle = dutyCycle; }
    void SetSettleTime(int settleTime) { m_settleTime = settleTime; }

    double GetDutyCycle() const { return m_dutyCycle; }
    int GetTotalTime() const { return m_totalTime; }
    double GetLevel() const { return m_level; }

    // A search cut short leaves the duty as it was.
    void AdjustDutyCycle();
    // The detector's mean level with the LED at the duty; none when a stop of the driver waits cut the
    // settle time or the acquisition short.
    std::optional<double> MeasureAtDutyCycle(double duty);

    // The search itself: from the start duty down while the level lies above the band, then up while it
    // lies below it, within 0..100. Returns the resulting duty and leaves the last level in level. A step
    // that is not positive makes the first trial the only one. A trial cut short ends the search at once,
    // without a result.
    static std::optional<double> SearchDutyCycle(double start, double target, double deviation, double step,
                                                 const Measure& measure, double& level);
    // The duty at which the target would be reached if the level above the dark level grew in proportion
    // to the duty; 0..100.
    static double EstimateDutyCycle(double reference, double duty, double dark, double target);

private:
    bool HasDevices() const override { return m_emitter != nullptr && m_detector != nullptr; }
    // Runs the adjustment only for a step that monitors the detector.
    bool StepNeedsDevice(const MeasurementStep& step) const override;
    void ForgetOnFailedStart() override;
    void Work() override { AdjustDutyCycle(); }

    DetectorProcessing* m_detector = nullptr;
    EmitterProcessing* m_emitter = nullptr;
    double m_level = 0.0;
    double m_darkMean = 0.0;
    double m_targetLevel = 2000000.0;
    double m_deviation = 25.0;
    double m_adjustStep = 2.0;
    double m_dutyCycle = 50.0;
    int m_totalTime = 0;
    int m_settleTime = 500;
};

#endif
