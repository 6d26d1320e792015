#ifndef SYSTEM_MEASUREMENTENGINE_SAMPLEDELIVERYPROCESSING_H
#define SYSTEM_MEASUREMENTENGINE_SAMPLEDELIVERYPROCESSING_H

#include "Frameworks/Threading/ThreadBase.h"

class MeasurementStep;
class ValvePWM;

// The sample valve's device thread: opens (with its kick) or closes the valve as the step says.
class SampleDeliveryProcessing : public ThreadBase
{
public:
    SampleDeliveryProcessing();
    ~SampleDeliveryProcessing() override = default;

    void* Run() override;
    void Kill() override { m_stop = true; }
    int Exit() override;
    bool Initialize() override;

    void SetStep(MeasurementStep* step) { m_step = step; }
    void SetDevice(ValvePWM* valve) { m_valve = valve; }
    bool Start();
    void Join();

    void SwitchValve();

private:
    bool m_stop = false;
    MeasurementStep* m_step = nullptr;
    ValvePWM* m_valve = nullptr;
};

#endif
