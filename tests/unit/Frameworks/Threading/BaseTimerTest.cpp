/*
 * Checks timers whose every start creates a detached thread that sleeps for the timeout and then
 * reports the expiry, unless it was cancelled or stopped. The timer used here passes its expiries
 * to a shared, locked record on which the tests wait. The long bounds of 10 seconds only limit how
 * long a failing test hangs; the timing itself is checked against the steady clock, mostly as a
 * minimum, because a loaded machine can only make things later.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Frameworks/Threading/BaseTimer.h"

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the timers of a test saw; outlives every timer so that a late expiry would still be recorded.
struct Expiries
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<int, Clock::time_point>> seen;  // timer id, when

    void Add(int id)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            seen.emplace_back(id, Clock::now());
        }
        // Notified after the lock is released, so that a woken waiter does not run straight into
        // it.
        changed.notify_all();
    }
    // The condition is checked before the first sleep, so an expiry that came before the call
    // counts too. False means that the bound passed with fewer than count expiries.
    bool WaitFor(size_t count, milliseconds bound)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, bound, [&] { return seen.size() >= count; });
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return seen.size();
    }
};

class RecordingTimer : public BaseTimer
{
public:
    RecordingTimer(std::shared_ptr<Expiries> expiries, int id, unsigned timeout)
        : m_expiries(std::move(expiries)), m_id(id)
    {
        SetTimeout(timeout);
    }
    // The stop has to happen in this class: once this destructor is done, the override and
    // m_expiries are gone, and a thread expiring after that would call into a half-destroyed
    // object.
    ~RecordingTimer() override { Stop(); }

    void OnTimerExpired() override { m_expiries->Add(m_id); }

private:
    std::shared_ptr<Expiries> m_expiries;
    int m_id;
};

TEST(BaseTimer, TheTimeoutBecomesSecondsAndNanoseconds)
{
    auto expiries = std::make_shared<Expiries>();
    RecordingTimer timer(expiries, 0, 2500);
    EXPECT_EQ(2500u, timer.GetTimeout());
    // 2500 ms split into 2 whole seconds and 500 ms, which is 500000000 ns.
    EXPECT_EQ(2, timer.GetDuration().GetSeconds());
    EXPECT_EQ(500000000L, timer.GetDuration().GetNanoseconds());
}

TEST(BaseTimer, ExpiresOnceAfterItsTimeoutInADetachedThread)
{
    auto expiries = std::make_shared<Expiries>();
    RecordingTimer timer(expiries, 1, 150);
    const auto start = Clock::now();
    ASSERT_TRUE(timer.Start());
    EXPECT_EQ(static_cast<pthread_t>(0), timer.GetThreadId());  // detached at once: nothing to join
    ASSERT_TRUE(expiries->WaitFor(1, milliseconds(10000)));
    // Read without the lock: the only thread started has already added its entry.
    EXPECT_GE(expiries->seen[0].second - start, milliseconds(150));
    // Waiting for the thread's end before counting makes sure that a second expiry would have been
    // seen.
    ASSERT_TRUE(timer.WaitForThreads(milliseconds(10000)));
    EXPECT_EQ(1u, expiries->Count());
}

TEST(BaseTimer, AZeroTimeoutExpiresAtOnce)
{
    auto expiries = std::make_shared<Expiries>();
    RecordingTimer timer(expiries, 1, 0);
    ASSERT_TRUE(timer.Start());
    EXPECT_TRUE(expiries->WaitFor(1, milliseconds(10000)));
}

TEST(BaseTimer, KillCancelsWithoutWakingTheSleepingThread)
{
    auto expiries = std::make_shared<Expiries>();
    RecordingTimer timer(expiries, 1, 400);
    const auto start = Clock::now();
    ASSERT_TRUE(timer.Start());
    // The kill only marks the timer as cancelled. The thread finds that out when its 400 ms are
    // over, so the wait below lasts at least that long.
    timer.Kill();
    ASSERT_TRUE(timer.WaitForThreads(milliseconds(10000)));
    EXPECT_GE(Clock::now() - start, milliseconds(400));  // it slept its whole time
    EXPECT_EQ(0u, expiries->Count());
}

// The cancellation belongs to the timer and not to a single thread. The second start lifts it
// while the first thread still sleeps, so both expire, each no earlier than 300 ms after its own
// start.
TEST(BaseTimer, StartingAgainClearsTheCancellationForEveryThread)
{
    auto expiries = std::make_shared<Expiries>();
    RecordingTimer timer(expiries, 1, 300);
    const auto first = Clock::now();
    ASSERT_TRUE(timer.Start());
    timer.Kill();
    const auto second = Clock::now();
    ASSERT_TRUE(timer.Start());
    ASSERT_TRUE(expiries->WaitFor(2, milliseconds(10000)));
    ASSERT_TRUE(timer.WaitForThreads(milliseconds(10000)));
    ASSERT_EQ(2u, expiries->Count());
    EXPECT_GE(expiries->seen[0].second - first, milliseconds(300));
    EXPECT_GE(expiries->seen[1].second - second, milliseconds(300));
}

int RefuseToCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}

TEST(BaseTimer, AStartThatCannotCreateItsThreadLeavesNothingToWaitFor)
{
    auto expiries = std::make_shared<Expiries>();
    RecordingTimer timer(expiries, 1, 0);
    ThreadBase::SetCreateFunction(&RefuseToCreate);
    const bool started = timer.Start();
    // The create function is shared by all threads, so the normal one is put back before any
    // expectation is checked.
    ThreadBase::SetCreateFunction(nullptr);
    EXPECT_FALSE(started);
    EXPECT_EQ(static_cast<pthread_t>(0), timer.GetThreadId());
    // With a bound of zero this only succeeds if the failed start is not counted as a running
    // thread.
    EXPECT_TRUE(timer.WaitForThreads(milliseconds(0)));
    ASSERT_TRUE(timer.Start());  // the timer stays usable
    EXPECT_TRUE(expiries->WaitFor(1, milliseconds(10000)));
}

TEST(BaseTimer, DestroyingATimerWakesItsThreadsAndNoneExpires)
{
    auto expiries = std::make_shared<Expiries>();
    const auto start = Clock::now();
    {
        RecordingTimer timer(expiries, 1, 30000);
        ASSERT_TRUE(timer.Start());
        ASSERT_TRUE(timer.Start());
    }
    // The destructor returned only after both threads had ended, long before their timeout.
    EXPECT_LT(Clock::now() - start, milliseconds(15000));
    EXPECT_EQ(0u, expiries->Count());
    // A timer that was stopped cannot start a thread that would outlive it.
    RecordingTimer stopped(expiries, 2, 0);
    // A stop is final, whereas a killed timer can be started again.
    stopped.Stop();
    EXPECT_FALSE(stopped.Start());
}
}  // namespace
