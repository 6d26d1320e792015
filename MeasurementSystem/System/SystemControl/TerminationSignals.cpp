#include "System/SystemControl/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "Drivers/Delay.h"
#include "Drivers/PWM.h"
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

sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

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

[[noreturn]] void EndAtOnce(int secondSignal)
{
    // On stderr, not through stdio (another thread may hold its lock), nor the system log, which the
    // logging thread has closed by now.
    const char* text = secondSignal != 0 ? "analyzer: a second signal during the teardown, ending at once\n"
                                         : "analyzer: the teardown took more than 10 s, ending at once\n";
    const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    static_cast<void>(written);
    // Nobody will be in charge of a motor or the valve that keeps running.
    PWM::DisableEveryChannel();
    ::_exit(secondSignal != 0 ? 128 + secondSignal : EXIT_FAILURE);
}

// Waits for the second signal until the teardown's time is up.
int WaitForSecondSignal(const sigset_t& set)
{
    const auto deadline = std::chrono::steady_clock::now() + kTeardownLimit;
    for (;;)
    {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
        {
            return 0;
        }
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const struct timespec wait = {static_cast<time_t>(nanoseconds / 1000000000),
                                      static_cast<long>(nanoseconds % 1000000000)};
        const int signal = ::sigtimedwait(&set, nullptr, &wait);
        if (signal > 0)
        {
            return signal;
        }
        if (errno != EINTR)
        {
            return 0;
        }
    }
}

void* TakeSignals(void* /*unused*/)
{
    const sigset_t set = TerminationSet();
    int signal = 0;
    while (::sigwait(&set, &signal) != 0)
    {
    }
    Note(StdString("Main::  ") + SignalName(signal) + " received, ending the analyzer");
    {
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
    EndAtOnce(WaitForSecondSignal(set));
}
}  // namespace

bool TerminationSignals::Start()
{
    const sigset_t set = TerminationSet();
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
    {
        return false;
    }
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, TakeSignals, nullptr) != 0)
    {
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return false;
    }
    // It ends only with the process.
    ::pthread_detach(thread);
    return true;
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
