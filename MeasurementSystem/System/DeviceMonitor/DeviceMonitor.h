#ifndef SYSTEM_DEVICEMONITOR_DEVICEMONITOR_H
#define SYSTEM_DEVICEMONITOR_DEVICEMONITOR_H

#include "Frameworks/Threading/ThreadControl.h"

// Keeps the operating counters and runs the hardware self-tests. It waits for ever until the system
// first runs; from then on it wakes every second to keep the run hours.
class DeviceMonitor final : public ThreadControl
{
public:
    static constexpr int kRunningWaitTimeout = 1000;

    // Starts the thread.
    DeviceMonitor();

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;
    // Keeps the run hours, without a log entry.
    bool ProcessTimeOut() override;
};

#endif
