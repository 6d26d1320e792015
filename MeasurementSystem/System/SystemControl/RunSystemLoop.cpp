#include "System/SystemControl/RunSystemLoop.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Threading/Pause.h"
#include "System/SystemControl/SystemControl.h"
#include "System/SystemControl/TerminationSignals.h"

namespace
{
constexpr unsigned kExceptionPauseSeconds = 15;
// A start that fails at once (no usable configuration) is retried, but not more often than this.
constexpr std::chrono::seconds kShortestRestart{1};
std::atomic<SystemJoinFunction> g_join{nullptr};

// Tells what keeps the system from starting when it first appears or changes, not at every retry.
// No logging thread exists: the text goes straight to the system log.
void ReportStartFailure(const StdString& failure, StdString& reported)
{
    if (!failure.IsEmpty() && failure != reported)
    {
        MessageController::LogToSystemLog("Main::  Unable to start the system, retrying every second: " + failure,
                                          CRITICAL_LOG_LEVEL, Controller::SystemControl);
    }
    reported = failure;
}

// Waits for the system's thread; true when it has ended. Exceptions reach the caller.
bool WaitForSystem(SystemControl& system)
{
    const pthread_t thread = system.GetThreadId();
    if (thread == 0)
    {
        return false;
    }
    const SystemJoinFunction join = g_join.load();
    if ((join != nullptr ? join(system) : pthread_join(thread, nullptr)) != 0)
    {
        return false;
    }
    system.SetThreadId(0);
    return true;
}
}  // namespace

void SetSystemJoinFunction(SystemJoinFunction join)
{
    g_join.store(join);
}

int RunSystemLoop()
{
    try
    {
        StdString reported;
        std::chrono::steady_clock::time_point started;
        // Only a termination signal ends the loop, once its teardown has ended the system.
        while (!TerminationSignals::Requested())
        {
            std::this_thread::sleep_until(started + kShortestRestart);
            started = std::chrono::steady_clock::now();
            SystemControl* system = new SystemControl;
            TerminationSignals::SetSystem(system);
            try
            {
                if (!WaitForSystem(*system))
                {
                    MessageController::LogMessage("Main::  Error within pthread_join", EMERGENCY_LOG_LEVEL,
                                                  Controller::SystemControl);
                }
            }
            catch (...)
            {
                MessageController::LogMessage("Main::  System Caught Exception", EMERGENCY_LOG_LEVEL,
                                              Controller::SystemControl);
                // A termination signal cuts the pause short, having asked the system to reset itself.
                if (Pause::Interruptible(kExceptionPauseSeconds))
                {
                    auto reset = std::make_unique<CommandMessage>();
                    reset->SetCommand(RESET_SYSTEM);
                    MessageController::SendMessage(std::move(reset), Controller::SystemControl);
                }
                if (!WaitForSystem(*system))
                {
                    MessageController::LogMessage("Main::  Error within pthread_join within exception handling",
                                                  EMERGENCY_LOG_LEVEL, Controller::SystemControl);
                }
            }
            TerminationSignals::SetSystem(nullptr);
            ReportStartFailure(system->GetStartFailure(), reported);
            delete system;
        }
        return 0;
    }
    catch (...)
    {
        return -1;
    }
}
