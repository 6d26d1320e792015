#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Frameworks/Messaging/MessageController.h"
#include "System/Probes.h"

namespace
{
// A capture that goes right after it removed its hook must not be written by a thread still inside the
// hook: replacing the hook waits for the calls of the replaced one.
TEST(LogHook, ReplacingTheHookWaitsForTheCallsStillInsideTheOldOne)
{
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::atomic<bool> oldCallDone{false};
    MessageController::SetLogHook([&](const StdString& text, LogLevel, ControllerType) {
        if (text != "held")
        {
            return;
        }
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
        oldCallDone = true;
    });
    std::thread logger([] { MessageController::LogMessage("held", ERROR_LOG_LEVEL, Controller::SystemControl); });
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return entered; }));
    }

    std::atomic<bool> newHookCalled{false};
    std::atomic<bool> returned{false};
    bool oldCallDoneAtReturn = false;
    std::thread replacer([&] {
        MessageController::SetLogHook([&](const StdString&, LogLevel, ControllerType) { newHookCalled = true; });
        oldCallDoneAtReturn = oldCallDone;
        returned = true;
    });
    // Once a text reaches the new hook, the replacement has been made; only then let the old call end.
    EXPECT_TRUE(WaitUntil(
        [&] {
            MessageController::LogMessage("probe", ERROR_LOG_LEVEL, Controller::SystemControl);
            return newHookCalled.load();
        },
        std::chrono::seconds(10)));
    EXPECT_FALSE(returned);
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    changed.notify_all();
    replacer.join();
    logger.join();
    EXPECT_TRUE(oldCallDoneAtReturn);
    MessageController::SetLogHook(nullptr);
}
}  // namespace
