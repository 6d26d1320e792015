#ifndef TESTS_UNIT_SUPPORT_WAITUNTIL_H
#define TESTS_UNIT_SUPPORT_WAITUNTIL_H

#include <chrono>
#include <functional>
#include <thread>

// Polls condition until it holds or timeout has passed; true when it held.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

#endif
