#include "System/SystemControl/TerminationSignals.h"

#include <signal.h>
#include <syslog.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "Drivers/Delay.h"
#include "Drivers/SignalStop.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Threading/Pause.h"
#include "Frameworks/Threading/ThreadControl.h"
#include "Frameworks/Utilities/SystemLog.h"
#include "Frameworks/Utilities/TimeInfo.h"

namespace
{
const std::chrono::seconds kTeardownLimit(10);

std::atomic<bool> g_requested{false};
// Guards g_system, which main's loop replaces while the signal thread may be posting to it, and orders a
// new system's resume of the driver waits with the signal's stop of them.
std::mutex g_systemLock;
ThreadControl* g_system = nullptr;

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// Straight into the system's queue, as the reset's kills are: the router may not exist yet, or any more.
void AskForReset(ThreadControl* system)
{
    auto reset = std::make_unique<CommandMessage>();
    reset->SetCommand(RESET_SYSTEM);
    reset->SetSource(system);
    reset->SetDestination(system);
    MessageBase::SendOrDelete(std::move(reset));
}

// Straight to the system log, in the logging thread's form: this thread is none of the system's, and the
// router may be going away under it.
void Note(const StdString& text)
{
    SystemLog::Write(LOG_NOTICE, TimeInfo().ToString() + " :: " + text);
}

// The first signal, on the signal thread.
void StopTheSystem(int signal)
{
    Note(StdString("Main::  ") + SignalName(signal) + " received, ending the analyzer");
    std::lock_guard<std::mutex> lock(g_systemLock);
    g_requested = true;
    // Controllers asleep in a pause, and a cycle in a long step, would keep the teardown waiting.
    Pause::EndPauses();
    StopDelays();
    if (g_system != nullptr)
    {
        AskForReset(g_system);
    }
}
}  // namespace

bool TerminationSignals::Start()
{
    // On stderr: the system log is closed by the logging thread at the end of the teardown.
    return SignalStop::Start({StopTheSystem, kTeardownLimit,
                              "analyzer: a second signal during the teardown, ending at once\n",
                              "analyzer: the teardown took more than 10 s, ending at once\n"});
}

bool TerminationSignals::Requested()
{
    return g_requested;
}

void TerminationSignals::ResumeWaits()
{
    std::lock_guard<std::mutex> lock(g_systemLock);
    if (!g_requested)
    {
        ResumeDelays();
    }
}

void TerminationSignals::SetSystem(ThreadControl* system)
{
    std::lock_guard<std::mutex> lock(g_systemLock);
    g_system = system;
    if (system != nullptr && g_requested)
    {
        AskForReset(system);
    }
}
