#ifndef SYSTEM_MEASUREMENTENGINE_MEASUREMENTCONTROL_H
#define SYSTEM_MEASUREMENTENGINE_MEASUREMENTCONTROL_H

#include <atomic>
#include <mutex>

#include "Frameworks/Configuration/StepDefinition.h"
#include "Frameworks/Threading/ThreadBase.h"
#include "System/MeasurementEngine/MeasurementStepController.h"

// Runs measurement cycles for the engine: each StartMeasurement runs one cycle of the configured steps
// in a thread of its own and sends the result; StopMeasurement aborts a cycle after its current step and
// joins it; PrimeSystem primes the reagent line and homes the pump in the caller's thread. The LED duty
// cycle a successful cycle ends with is the one the next cycle starts with.
class MeasurementControl : public ThreadBase
{
public:
    MeasurementControl();
    ~MeasurementControl() override;

    void* Run() override;
    // Asks the running cycle to stop after its current step.
    void Kill() override { m_abort = true; }
    int Exit() override;
    bool Initialize() override;

    // False while a cycle thread is alive, or when its thread cannot be created.
    bool StartMeasurement();
    // Aborts and joins a running cycle; false when none was running. Any thread may call it.
    bool StopMeasurement();
    // As StopMeasurement, and from then on every start and priming is refused: the engine is being
    // killed. A start waiting for the stop to finish is refused too.
    void EndMeasurements();
    bool IsEnded() const { return m_ended; }
    // Refused while a cycle runs, and once the measurements have ended.
    bool PrimeSystem();

    bool IsRunning() const { return m_running; }
    int GetCycleCount() const { return m_cycleCount; }
    double GetEmitterDefaultDutyCycle() const { return m_emitterDefaultDutyCycle; }
    MeasurementStepController& GetStepController() { return m_stepController; }
    // The steps of the last configuration read; empty when that read failed.
    const StepDefinition& GetStepDefinition() const { return m_stepDefinition; }

    bool PerformMeasurement();
    bool ExecuteSteps();
    bool ReadConfiguration();
    bool ApplyConfiguration();

private:
    // Each statistics step must keep a reading after its rejects; false (logged) when one cannot.
    bool CheckRejects(const StdString& file) const;

    MeasurementStepController m_stepController;
    std::mutex m_cycleLock;
    int m_cycleCount = 0;
    std::atomic<bool> m_abort{false};
    bool m_configurationRead = false;
    std::atomic<bool> m_running{false};
    StepDefinition m_stepDefinition;

    int m_primeCycleCount = 0;
    int m_emitterChannel = 0;
    double m_emitterDefaultFrequency = 1000.0;
    double m_emitterDefaultDutyCycle = 50.0;
    double m_colorimeterCellConstant = 1714.818182;
    int m_sampleSwitchDelay = 0;
    double m_sampleSwitchDutyCycle = 0.0;
    double m_findHomeSpeed = 360.0;
    int m_darkHighRejectNum = 0;
    int m_darkLowRejectNum = 0;
    int m_refHighRejectNum = 0;
    int m_refLowRejectNum = 0;
    int m_sampleHighRejectNum = 0;
    int m_sampleLowRejectNum = 0;
    double m_detectorOutputLevel = 0.0;
    double m_detectorOutputLevelDev = 0.0;
    double m_ledDutycycleAdjustStep = 0.0;
    int m_ledSettleTime = 0;

    // Serialises starting, stopping and joining the cycle thread between the engine's thread and a
    // resetting thread, so that a cycle thread is joined exactly once. Held across the join of a stop:
    // the cycle thread never takes it.
    std::mutex m_controlLock;
    // Set under m_controlLock by EndMeasurements: a start decides under the same lock.
    std::atomic<bool> m_ended{false};
};

#endif
