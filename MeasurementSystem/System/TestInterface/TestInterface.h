#ifndef SYSTEM_TESTINTERFACE_TESTINTERFACE_H
#define SYSTEM_TESTINTERFACE_TESTINTERFACE_H

#include "Frameworks/Threading/ThreadControl.h"

// Answers the numbered commands of the external test server in the test state and relays the engine's
// hardware-test responses. Waits for messages for ever.
class TestInterface final : public ThreadControl
{
public:
    // Starts the thread.
    TestInterface();

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;
};

#endif
