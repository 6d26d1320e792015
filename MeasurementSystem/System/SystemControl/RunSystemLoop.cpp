#include "System/SystemControl/RunSystemLoop.h"

#include <pthread.h>
#include <unistd.h>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "System/SystemControl/SystemControl.h"
#include "System/SystemControl/TerminationSignals.h"

namespace
{
constexpr unsigned kExceptionPauseSeconds = 15;

// Waits for the system's thread; true when it has ended. Exceptions reach the caller.
bool WaitForSystem(SystemControl& system)
{
    const pthread_t thread = system.GetThreadId();
    if (thread == 0)
    {
        return false;
    }
    if (pthread_join(thread, nullptr) != 0)
    {
        return false;
    }
    system.SetThreadId(0);
    return true;
}
}  // namespace

int RunSystemLoop()
{
    try
    {
        // Only a termination signal ends the loop, once its teardown has ended the system.
        while (!TerminationSignals::Requested())
        {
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
                sleep(kExceptionPauseSeconds);
                auto* reset = new CommandMessage;
                reset->SetCommand(RESET_SYSTEM);
                MessageController::SendMessage(reset, Controller::SystemControl);
                if (!WaitForSystem(*system))
                {
                    MessageController::LogMessage("Main::  Error within pthread_join within exception handling",
                                                  EMERGENCY_LOG_LEVEL, Controller::SystemControl);
                }
            }
            TerminationSignals::SetSystem(nullptr);
            delete system;
        }
        return 0;
    }
    catch (...)
    {
        return -1;
    }
}
