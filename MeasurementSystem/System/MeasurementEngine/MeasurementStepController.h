#ifndef SYSTEM_MEASUREMENTENGINE_MEASUREMENTSTEPCONTROLLER_H
#define SYSTEM_MEASUREMENTENGINE_MEASUREMENTSTEPCONTROLLER_H

#include <memory>
#include <vector>

#include "Frameworks/Utilities/DetectorInformation.h"

class DetectorProcessing;
class EmitterProcessing;
class MeasurementStep;
class PWM;
class ReAgentDeliveryProcessing;
class SampleDeliveryProcessing;
class SPI;
class StepperDriverBase;
class StepperDriverMotor;
class StirBarProcessing;
class ValvePWM;

// Carries out the steps of a measurement cycle. Owns the cycle's drivers and device-thread objects from
// InitializeAllSystems to DestroyAllSystems: each device system is one driver and the device thread that
// drives it, built and torn down together. In each step it starts the device threads the step needs and
// joins them all before the step ends. Keeps the dark, reference and sample statistics and the LED duty
// cycle from cycle to cycle. Used by one thread at a time: the cycle thread, or the engine's while priming.
class MeasurementStepController
{
public:
    MeasurementStepController();
    MeasurementStepController(const MeasurementStepController&) = delete;
    MeasurementStepController& operator=(const MeasurementStepController&) = delete;
    virtual ~MeasurementStepController();

    bool InitializeDetectorSystem();
    bool InitializeEmitterSystem();
    bool InitializeReAgentDeliverySystem();
    bool InitializeSampleDeliverySystem();
    bool InitializeStirBarSystem();
    // Stops at the first system that fails; the later ones stay unbuilt.
    bool InitializeAllSystems();

    void DestroyDetectorSystem();
    void DestroyEmitterSystem();
    void DestroyReAgentDeliverySystem();
    void DestroySampleDeliverySystem();
    void DestroyStirBarSystem();
    void DestroyAllSystems();

    // True for every step it was given, whatever its devices achieved, unless a stop of the driver waits
    // (Drivers/Delay.h) cut it short: the step then reports nothing. False, with a log text naming the step
    // and the device, for a step that needs a device system that is not set up.
    bool ExecuteStep(MeasurementStep* step);

    bool PrimeReagentLine();
    bool FindHomePosition();

    double CalculateTransmittance() const;
    double CalculateAbsorbance() const;
    double CalculateConcentration() const;

    double GetDarkMean() const { return m_darkMean; }
    double GetReferenceMean() const { return m_referenceMean; }
    double GetSampleMean() const { return m_sampleMean; }
    double GetDarkDeviation() const { return m_darkDeviation; }
    double GetReferenceDeviation() const { return m_referenceDeviation; }
    double GetSampleDeviation() const { return m_sampleDeviation; }
    double GetDutyCycle() const { return m_dutyCycle; }
    int GetLEDAdjustTime() const { return m_ledAdjustTime; }
    int GetSampleSwitchDelay() const { return m_sampleSwitchDelay; }
    double GetSampleSwitchDutyCycle() const { return m_sampleSwitchDutyCycle; }
    // Empty while no detector object exists.
    std::vector<DetectorInformation> GetDetectorReadings() const;

    void SetPrimeCycleCount(int count) { m_primeCycleCount = count; }
    void SetEmitterChannel(int channel) { m_emitterChannel = channel; }
    void SetEmitterFrequency(double frequency) { m_emitterFrequency = frequency; }
    void SetDutyCycle(double duty) { m_dutyCycle = duty; }
    void SetCellConstant(double constant) { m_cellConstant = constant; }
    void SetSampleSwitchDelay(int delay) { m_sampleSwitchDelay = delay; }
    void SetSampleSwitchDutyCycle(double duty) { m_sampleSwitchDutyCycle = duty; }
    void SetFindHomeSpeed(double speed) { m_findHomeSpeed = speed; }
    void SetDarkHighReject(int count) { m_darkHighReject = count; }
    void SetDarkLowReject(int count) { m_darkLowReject = count; }
    void SetRefHighReject(int count) { m_refHighReject = count; }
    void SetRefLowReject(int count) { m_refLowReject = count; }
    void SetSampleHighReject(int count) { m_sampleHighReject = count; }
    void SetSampleLowReject(int count) { m_sampleLowReject = count; }
    void SetDetectorOutputLevel(double level) { m_detectorOutputLevel = level; }
    void SetDetectorOutputLevelDev(double deviation) { m_detectorOutputLevelDev = deviation; }
    void SetDutyCycleAdjustStep(double step) { m_dutyCycleAdjustStep = step; }
    void SetLEDSettleTime(int settleTime) { m_ledSettleTime = settleTime; }

private:
    // The first device the step needs whose system is not set up, or null.
    const char* MissingDevice(const MeasurementStep& step) const;
    void RunLEDAdjustment(MeasurementStep* step);
    void RunDeviceThreads(MeasurementStep* step);
    void UpdateStatistics(MeasurementStep* step);
    void SendStepResults(MeasurementStep* step);

    std::unique_ptr<DetectorProcessing> m_detector;
    std::unique_ptr<EmitterProcessing> m_emitter;
    std::unique_ptr<ReAgentDeliveryProcessing> m_reagentDelivery;
    std::unique_ptr<SampleDeliveryProcessing> m_sampleDelivery;
    std::unique_ptr<StirBarProcessing> m_stirBar;

    double m_darkMean = 0.0;
    double m_referenceMean = 0.0;
    double m_sampleMean = 0.0;
    double m_darkDeviation = 0.0;
    double m_referenceDeviation = 0.0;
    double m_sampleDeviation = 0.0;

    int m_primeCycleCount = 0;
    int m_emitterChannel = -1;
    double m_emitterFrequency = -1.0;
    double m_dutyCycle = -1.0;
    double m_cellConstant = 1714.818182;
    int m_sampleSwitchDelay = 0;
    double m_sampleSwitchDutyCycle = 0.0;
    double m_findHomeSpeed = 360.0;
    int m_darkHighReject = 0;
    int m_darkLowReject = 0;
    int m_refHighReject = 0;
    int m_refLowReject = 0;
    int m_sampleHighReject = 0;
    int m_sampleLowReject = 0;
    double m_detectorOutputLevel = 0.0;
    double m_detectorOutputLevelDev = 0.0;
    double m_dutyCycleAdjustStep = 0.0;
    int m_ledAdjustTime = 0;
    int m_ledSettleTime = 0;

    std::unique_ptr<StepperDriverBase> m_stirBarMotor;
    std::unique_ptr<StepperDriverMotor> m_reagentMotor;
    std::unique_ptr<PWM> m_emitterPwm;
    std::unique_ptr<SPI> m_detectorSpi;
    std::unique_ptr<ValvePWM> m_sampleValve;
};

#endif
