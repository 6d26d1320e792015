#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Drivers/Delay.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class DelayTest : public ::testing::TestWithParam<bool>
{
protected:
    void TearDown() override { ResumeDelays(); }
};

TEST_P(DelayTest, RunsItsLengthUntilStoppedThenEndsEveryWaitAtOnceUntilResumed)
{
    const bool busy = GetParam();
    auto begin = Clock::now();
    EXPECT_TRUE(Delay(50, busy));
    // A busy wait counts processor time, which runs at least as slowly as the wall clock.
    EXPECT_GE(Clock::now() - begin, 50ms);

    // A wait of 20 s under way ends when the waits are stopped.
    begin = Clock::now();
    auto waiting = std::async(std::launch::async, [busy] { return Delay(20000, busy); });
    EXPECT_EQ(std::future_status::timeout, waiting.wait_for(100ms)) << "ended before the stop";
    StopDelays();
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(10s));
    EXPECT_FALSE(waiting.get());
    EXPECT_LT(Clock::now() - begin, 15s);

    // Later waits, a zero one too, do not wait at all.
    begin = Clock::now();
    EXPECT_FALSE(Delay(60000, busy));
    EXPECT_FALSE(Delay(0, busy));
    EXPECT_LT(Clock::now() - begin, 10s);
    EXPECT_TRUE(DelaysStopped());

    ResumeDelays();
    EXPECT_FALSE(DelaysStopped());
    begin = Clock::now();
    EXPECT_TRUE(Delay(20, busy));
    EXPECT_GE(Clock::now() - begin, 20ms);
    EXPECT_TRUE(Delay(0, busy));
}

INSTANTIATE_TEST_SUITE_P(SleepingAndBusy, DelayTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& parameter) {
                             return parameter.param ? "Busy" : "Sleeping";
                         });
}  // namespace
