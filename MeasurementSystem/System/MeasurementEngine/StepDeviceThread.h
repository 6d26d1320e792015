#ifndef SYSTEM_MEASUREMENTENGINE_STEPDEVICETHREAD_H
#define SYSTEM_MEASUREMENTENGINE_STEPDEVICETHREAD_H

#include "Frameworks/Threading/ThreadBase.h"

class MeasurementStep;

// A short-lived thread that does one device's part of one measurement step. Its owner sets the step, starts
// the thread and joins it before the step ends; a start the step or the devices do not allow forgets the
// step, so nothing runs for it.
class StepDeviceThread : public ThreadBase
{
public:
    ~StepDeviceThread() override = default;

    void* Run() override;
    void Kill() override { m_stop = true; }

    virtual void SetStep(MeasurementStep* step) { m_step = step; }
    bool Start();

protected:
    StepDeviceThread() = default;
    explicit StepDeviceThread(const char* name) { SetName(name); }

    // Whether every device the work drives is set.
    virtual bool HasDevices() const = 0;
    // Whether the step has anything for this device to do; the step is set.
    virtual bool StepNeedsDevice(const MeasurementStep& /*step*/) const { return true; }
    // Just before the thread is created.
    virtual void PrepareStart() {}
    // What a start that did not happen forgets besides the step.
    virtual void ForgetOnFailedStart() {}
    // The thread's work, after a successful Initialize.
    virtual void Work() = 0;

    bool m_stop = false;
    MeasurementStep* m_step = nullptr;
};

#endif
