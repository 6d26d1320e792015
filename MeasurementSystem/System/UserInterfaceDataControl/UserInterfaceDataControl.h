#ifndef SYSTEM_USERINTERFACEDATACONTROL_USERINTERFACEDATACONTROL_H
#define SYSTEM_USERINTERFACEDATACONTROL_USERINTERFACEDATACONTROL_H

#include "Frameworks/Threading/ThreadControl.h"

// Feeds the local GUI process: results, status texts and engine responses out, commands in. Waits
// for messages for ever.
class UserInterfaceDataControl final : public ThreadControl
{
public:
    // Starts the thread.
    UserInterfaceDataControl();

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessDataMessage(DataMessage* message) override;
};

#endif
