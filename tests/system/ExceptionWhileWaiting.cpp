#include <pthread.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "System/SystemControl/RunSystemLoop.h"
#include "System/SystemControl/SystemControl.h"

// Linked into the analyzer that the system tests start to see an exception reach main while it waits for
// the system: main's first wait throws once that system is up, and every later wait joins.
namespace
{
int ThrowOnceTheSystemIsUp(SystemControl& system)
{
    // Read and written by main's thread alone.
    static bool thrown = false;
    if (!thrown)
    {
        thrown = true;
        // Past its start (idle, or ended for want of a configuration): the router carries main's texts to
        // the log once the system is idle.
        while (system.GetState() == INITIALIZING_STATE)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw std::runtime_error("the wait for the system failed");
    }
    return pthread_join(system.GetThreadId(), nullptr);
}

const bool g_throwing = (SetSystemJoinFunction(ThrowOnceTheSystemIsUp), true);
}  // namespace
