#ifndef SYSTEM_MEASUREMENTENGINE_SAMPLEDELIVERYPROCESSING_H
#define SYSTEM_MEASUREMENTENGINE_SAMPLEDELIVERYPROCESSING_H

#include "System/MeasurementEngine/StepDeviceThread.h"

class ValvePWM;

// The sample valve's device thread: opens (with its kick) or closes the valve as the step says.
class SampleDeliveryProcessing : public StepDeviceThread
{
public:
    SampleDeliveryProcessing();
    ~SampleDeliveryProcessing() override = default;

    int Exit() override;

    void SetDevice(ValvePWM* valve) { m_valve = valve; }

    void SwitchValve();

private:
    bool HasDevices() const override { return m_valve != nullptr; }
    void Work() override { SwitchValve(); }

    ValvePWM* m_valve = nullptr;
};

#endif
