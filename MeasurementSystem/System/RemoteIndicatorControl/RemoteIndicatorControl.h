#ifndef SYSTEM_REMOTEINDICATORCONTROL_REMOTEINDICATORCONTROL_H
#define SYSTEM_REMOTEINDICATORCONTROL_REMOTEINDICATORCONTROL_H

#include "Frameworks/Threading/ThreadControl.h"

// Drives the remote indicator lamp and its speaker from the analyzer and water statuses. Waits for
// messages for ever.
class RemoteIndicatorControl : public ThreadControl
{
public:
    // Starts the thread.
    RemoteIndicatorControl();
    ~RemoteIndicatorControl() override = default;

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;
    bool ProcessTimeOut() override;
};

#endif
