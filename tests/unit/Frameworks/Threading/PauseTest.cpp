#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Frameworks/Threading/Pause.h"

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

class PauseTest : public ::testing::Test
{
protected:
    ~PauseTest() override
    {
        Pause::Reset();
        Pause::SetWaitFunction(nullptr);
    }
};

unsigned g_asked = 0;

TEST_F(PauseTest, TheTeardownCutsInterruptiblePausesShortAndOnlyThose)
{
    const Clock::time_point start = Clock::now();
    bool whole = true;
    std::thread sleeper([&] { whole = Pause::Interruptible(60); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Pause::EndPauses();
    sleeper.join();
    EXPECT_FALSE(whole);
    EXPECT_LT(Clock::now() - start, seconds(10));

    // Later ones end at once; a full pause still takes its time.
    EXPECT_FALSE(Pause::Interruptible(60));
    const Clock::time_point full = Clock::now();
    Pause::Full(1);
    EXPECT_GE(Clock::now() - full, seconds(1));
}

TEST_F(PauseTest, TestsReplaceHowThePausesWait)
{
    Pause::SetWaitFunction([](unsigned asked) { g_asked += asked; });
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(Pause::Interruptible(60));
    Pause::Full(10);
    EXPECT_LT(Clock::now() - start, seconds(10));
    EXPECT_EQ(70U, g_asked);
    Pause::EndPauses();
    EXPECT_FALSE(Pause::Interruptible(5));
    EXPECT_EQ(70U, g_asked);
}
}  // namespace
