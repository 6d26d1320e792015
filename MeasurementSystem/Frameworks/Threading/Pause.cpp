#include "Frameworks/Threading/Pause.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
std::atomic<Pause::WaitFunction> g_wait{nullptr};
std::atomic<long long> g_secondMs{1000};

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
    const std::chrono::milliseconds length = Of(seconds);
    struct timespec rest = {static_cast<time_t>(length.count() / 1000),
                            static_cast<long>(length.count() % 1000) * 1000000L};
    // A signal cuts nanosleep short; the rest is slept again.
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR)
    {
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
    return !g_ended.wait_for(lock, Of(seconds), [] { return g_endedFlag; });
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

void Pause::SetSecond(std::chrono::milliseconds second)
{
    g_secondMs.store(second.count());
}

std::chrono::milliseconds Pause::Of(unsigned seconds)
{
    return std::chrono::milliseconds(static_cast<long long>(seconds) * g_secondMs.load());
}
