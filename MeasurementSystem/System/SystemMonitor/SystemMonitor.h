#ifndef SYSTEM_SYSTEMMONITOR_SYSTEMMONITOR_H
#define SYSTEM_SYSTEMMONITOR_SYSTEMMONITOR_H

#include "Frameworks/Threading/ThreadControl.h"

// Turns each measurement result into the water status of the remote indicator lamp. Waits for
// messages for ever.
class SystemMonitor : public ThreadControl
{
public:
    // Starts the thread.
    SystemMonitor();
    ~SystemMonitor() override = default;

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;
    bool ProcessTimeOut() override;
};

#endif
