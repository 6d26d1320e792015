#ifndef SYSTEM_SYSTEMMONITOR_SYSTEMMONITOR_H
#define SYSTEM_SYSTEMMONITOR_SYSTEMMONITOR_H

#include "Frameworks/Threading/ThreadControl.h"

// Turns each measurement result into the water status of the remote indicator lamp. Waits for
// messages for ever.
class SystemMonitor final : public ThreadControl
{
public:
    // Starts the thread.
    SystemMonitor();

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessDataMessage(DataMessage* message) override;
};

#endif
