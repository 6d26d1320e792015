#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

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

// What a test that drives the simulated instrument's time puts in place of the sleeps.
std::vector<unsigned> g_waited;

TEST(DelayWaitFunctionTest, TakesThePlaceOfTheSleepsOnly)
{
    g_waited.clear();
    SetDelayWaitFunction([](unsigned ms) { g_waited.push_back(ms); });
    const auto begin = Clock::now();
    EXPECT_TRUE(Delay(20000, false));
    EXPECT_TRUE(Delay(0, false));
    // The busy waits count processor time, which the instrument's time does not stand for.
    EXPECT_TRUE(Delay(5, true));
    StopDelays();
    EXPECT_FALSE(Delay(300, false));
    ResumeDelays();
    SetDelayWaitFunction(nullptr);
    EXPECT_EQ(std::vector<unsigned>({20000}), g_waited);
    EXPECT_LT(Clock::now() - begin, 10s);
}

INSTANTIATE_TEST_SUITE_P(SleepingAndBusy, DelayTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& instance) {
                             return instance.param ? "Busy" : "Sleeping";
                         });
}  // namespace
