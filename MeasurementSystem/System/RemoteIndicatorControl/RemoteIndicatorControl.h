#ifndef SYSTEM_REMOTEINDICATORCONTROL_REMOTEINDICATORCONTROL_H
#define SYSTEM_REMOTEINDICATORCONTROL_REMOTEINDICATORCONTROL_H

#include "Frameworks/Threading/ThreadControl.h"

// Drives the remote indicator lamp and its speaker from the analyzer and water statuses. Waits for
// messages for ever.
class RemoteIndicatorControl final : public ThreadControl
{
public:
    // Starts the thread.
    RemoteIndicatorControl();

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessDataMessage(DataMessage* message) override;
};

#endif
