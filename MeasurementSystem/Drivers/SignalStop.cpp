/*
 * Start blocks the signals and launches a detached thread, which waits for the first one, calls
 * the program's stop function and then gives the process a limited time to end. The settings are
 * shared through g_settings.
 */
#include "Drivers/SignalStop.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Drivers/PWM.h"

namespace
{
// Set once, before the thread that reads it starts.
SignalStop::Settings g_settings{};

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

[[noreturn]] void EndAtOnce(int secondSignal)
{
    // Straight to the descriptor: another thread may hold stdio's lock.
    const char* text = secondSignal != 0 ? g_settings.secondSignalText : g_settings.overTimeText;
    const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    static_cast<void>(written);
    // Must come before _exit, which runs no destructors or exit handlers. A second SIGINT, number
    // 2, then gives status 130.
    PWM::DisableEveryChannel();
    ::_exit(secondSignal != 0 ? 128 + secondSignal : EXIT_FAILURE);
}

// Waits for a second signal until the stop's time is up; 0 when none came.
int WaitForSecondSignal(const sigset_t& set)
{
    // A fixed deadline on the steady clock: waits resumed after EINTR do not extend it, nor do
    // changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + g_settings.limit;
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
    const sigset_t set = StopSet();
    int signal = 0;
    while (::sigwait(&set, &signal) != 0)
    {
    }
    // The limit starts counting when this returns, so the function must not block. A signal
    // arriving meanwhile stays pending and ends the process right afterwards.
    g_settings.stop(signal);
    EndAtOnce(WaitForSecondSignal(set));
}
}  // namespace

bool SignalStop::Start(const Settings& settings)
{
    g_settings = settings;
    const sigset_t set = StopSet();
    // Comes before the thread is created, because a new thread inherits this mask.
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
