#include "Drivers/Delay.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace
{
// The flag is read without the lock by the busy wait; the lock orders it with the sleepers' check.
std::atomic<bool> g_stopped{false};
std::atomic<DelayWaitFunction> g_wait{nullptr};

struct Sleepers
{
    std::mutex lock;
    std::condition_variable changed;
};

// Never destroyed: a signal's stop may come while the process is exiting and destroying its statics.
Sleepers& TheSleepers()
{
    static Sleepers* const sleepers = new Sleepers;
    return *sleepers;
}

bool BusyWait(unsigned int ms)
{
    const clock_t start = std::clock();
    if (start == static_cast<clock_t>(-1))
    {
        return !g_stopped.load();
    }
    // Unsigned difference: clock_t wraps after about 72 minutes on the 32-bit board.
    const unsigned long wanted = static_cast<unsigned long>(ms) * (CLOCKS_PER_SEC / 1000);
    for (;;)
    {
        if (g_stopped.load(std::memory_order_relaxed))
        {
            return false;
        }
        const clock_t now = std::clock();
        if (now == static_cast<clock_t>(-1) ||
            static_cast<unsigned long>(now) - static_cast<unsigned long>(start) >= wanted)
        {
            return true;
        }
    }
}
}  // namespace

bool Delay(unsigned int ms, bool busy)
{
    if (g_stopped.load())
    {
        return false;
    }
    if (ms == 0)
    {
        return true;
    }
    if (busy)
    {
        return BusyWait(ms);
    }
    const DelayWaitFunction wait = g_wait.load();
    if (wait != nullptr)
    {
        wait(ms);
        return !g_stopped.load();
    }
    // steady_clock: a change of the wall clock neither stretches nor cuts a motor's run.
    Sleepers& sleepers = TheSleepers();
    std::unique_lock<std::mutex> lock(sleepers.lock);
    return !sleepers.changed.wait_for(lock, std::chrono::milliseconds(ms), [] { return g_stopped.load(); });
}

void StopDelays()
{
    Sleepers& sleepers = TheSleepers();
    {
        std::lock_guard<std::mutex> lock(sleepers.lock);
        g_stopped.store(true);
    }
    sleepers.changed.notify_all();
}

void ResumeDelays()
{
    std::lock_guard<std::mutex> lock(TheSleepers().lock);
    g_stopped.store(false);
}

bool DelaysStopped()
{
    return g_stopped.load();
}

void SetDelayWaitFunction(DelayWaitFunction wait)
{
    g_wait.store(wait);
}
