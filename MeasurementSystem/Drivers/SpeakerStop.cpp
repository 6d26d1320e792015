// The speaker's stop differs between the two programs: each program's core compiles this file with its
// own variant (0 analyzer: ask the player to end, then kill it; 1 cycletool: kill it at once).
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>

#include "Drivers/Speaker.h"

#ifndef SPEAKER_STOP_KILLS_AT_ONCE
#error "SPEAKER_STOP_KILLS_AT_ONCE must be set by the build (0 analyzer, 1 cycletool)"
#endif

namespace
{
void Reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

#if !SPEAKER_STOP_KILLS_AT_ONCE
const int kStopAttempts = 5;

void SleepOneSecond()
{
    struct timespec rest = {1, 0};
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR)
    {
    }
}

// True once the child is reaped, or is no child of ours any more.
bool TryReap(pid_t pid)
{
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
}
#endif
}  // namespace

void Speaker::Stop()
{
    if (m_pid < 0)
    {
        return;
    }
#if SPEAKER_STOP_KILLS_AT_ONCE
    SignalPlayerGroup(m_pid, SIGKILL);
    Reap(m_pid);
#else
    // The player and the tool playing: a tool left to run holds the sound card and the program's output.
    SignalPlayerGroup(m_pid, SIGTERM);
    bool reaped = false;
    for (int attempt = 0; attempt < kStopAttempts && !reaped; ++attempt)
    {
        SleepOneSecond();
        reaped = TryReap(m_pid);
    }
    if (!reaped)
    {
        SignalPlayerGroup(m_pid, SIGKILL);
        Reap(m_pid);
    }
    // What outlived the player (a tool deaf to SIGTERM) goes now: the group stays while it has members.
    SignalPlayerGroup(m_pid, SIGKILL);
#endif
    m_pid = -1;
}
