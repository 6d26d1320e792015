#include "Frameworks/Threading/Pause.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
std::atomic<Pause::WaitFunction> g_wait{nullptr};

// The teardown's flag, with the lock and condition that wake the pauses under way.
std::mutex g_lock;
std::condition_variable g_ended;
bool g_endedFlag = false;
}  // namespace

void Pause::Full(unsigned seconds)
{
    const WaitFunction wait = g_wait.load();
    if (wait != nullptr)
    {
        wait(seconds);
        return;
    }
    // sleep returns early only for a signal; the rest is slept again.
    unsigned rest = seconds;
    while (rest > 0)
    {
        rest = ::sleep(rest);
    }
}

bool Pause::Interruptible(unsigned seconds)
{
    const WaitFunction wait = g_wait.load();
    if (wait != nullptr)
    {
        if (Ended())
        {
            return false;
        }
        wait(seconds);
        return !Ended();
    }
    std::unique_lock<std::mutex> lock(g_lock);
    return !g_ended.wait_for(lock, std::chrono::seconds(seconds), [] { return g_endedFlag; });
}

void Pause::EndPauses()
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_endedFlag = true;
    }
    g_ended.notify_all();
}

bool Pause::Ended()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_endedFlag;
}

void Pause::Reset()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_endedFlag = false;
}

void Pause::SetWaitFunction(WaitFunction wait)
{
    g_wait.store(wait);
}
