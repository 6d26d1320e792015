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
struct Teardown
{
    std::mutex lock;
    std::condition_variable ended;
    bool endedFlag = false;
};

// Never destroyed: a signal's stop may come while the process is exiting and destroying its statics, and
// destroying the condition would wait for every pause still under way.
Teardown& TheTeardown()
{
    static Teardown* const teardown = new Teardown;
    return *teardown;
}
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
    Teardown& teardown = TheTeardown();
    std::unique_lock<std::mutex> lock(teardown.lock);
    return !teardown.ended.wait_for(lock, Of(seconds), [&teardown] { return teardown.endedFlag; });
}

void Pause::EndPauses()
{
    Teardown& teardown = TheTeardown();
    {
        std::lock_guard<std::mutex> lock(teardown.lock);
        teardown.endedFlag = true;
    }
    teardown.ended.notify_all();
}

bool Pause::Ended()
{
    Teardown& teardown = TheTeardown();
    std::lock_guard<std::mutex> lock(teardown.lock);
    return teardown.endedFlag;
}

void Pause::Reset()
{
    Teardown& teardown = TheTeardown();
    std::lock_guard<std::mutex> lock(teardown.lock);
    teardown.endedFlag = false;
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
