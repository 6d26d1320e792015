#ifndef TESTS_UNIT_SUPPORT_ROUTERHARNESS_H
#define TESTS_UNIT_SUPPORT_ROUTERHARNESS_H

#include <chrono>
#include <string>
#include <vector>

#include "Frameworks/Messaging/MessageBase.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/MessagingControl.h"
#include "support/ProbeController.h"

// The real router, made the process-wide one, with the controller threads of a test. It owns them and
// takes everything down the way a reset does: every thread is killed and joined while the router still
// runs, then the router is removed, killed and joined, and only then is anything deleted, so the router
// never posts to a deleted thread. The logging level is restored afterwards.
class RouterHarness
{
public:
    RouterHarness();
    ~RouterHarness();
    RouterHarness(const RouterHarness&) = delete;
    RouterHarness& operator=(const RouterHarness&) = delete;

    MessagingControl& Router() { return *m_router; }

    // A started probe, owned by the harness, returned once it has registered.
    ProbeController& AddProbe(const std::string& name, ProbeController::Options options = {});
    // Takes over a controller (already started by its constructor).
    template <typename Controller>
    Controller& Adopt(Controller* controller)
    {
        m_threads.push_back(controller);
        return *controller;
    }

    // Registers the thread for all eight commands, as SystemControl does; this also makes it findable by
    // name (and so by ControllerType).
    void RegisterForAllCommands(ThreadControl& thread);

    // Takes everything down; the destructor does it too.
    void Shutdown();

private:
    MessagingControl* m_router = nullptr;
    std::vector<ThreadControl*> m_threads;
    LogLevel m_savedLevel;
};

#endif
