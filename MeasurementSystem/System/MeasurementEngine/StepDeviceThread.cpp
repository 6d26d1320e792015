/*
 * Gates each start on step and devices, then runs Work between Initialize and Exit; Exit follows
 * even a failed Initialize.
 */
#include "System/MeasurementEngine/StepDeviceThread.h"

void* StepDeviceThread::Run()
{
    if (Initialize())
    {
        Work();
    }
    Exit();
    return nullptr;
}

bool StepDeviceThread::Start()
{
    if (m_step != nullptr && HasDevices() && StepNeedsDevice(*m_step))
    {
        m_stop = false;
        PrepareStart();
        if (CreateThread())
        {
            return true;
        }
        Detach();
    }
    m_step = nullptr;
    ForgetOnFailedStart();
    SetThreadId(0);
    return false;
}
