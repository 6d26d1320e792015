#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Frameworks/Threading/Pause.h"
#include "support/Processes.h"
#include "support/WaitUntil.h"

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

// A process may end while a thread still waits in a pause, as a signal's stop may come while it exits:
// the exit destroys the statics, and destroying the pauses' condition would hold it until that pause ended.
TEST_F(PauseTest, TheProcessEndsAtOnceWhileAThreadWaitsInAPause)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::atomic<pid_t> pausing{0};
        std::thread([&pausing] {
            pausing = static_cast<pid_t>(::syscall(SYS_gettid));
            Pause::Interruptible(3600);
        }).detach();
        // Asleep: in the condition's wait, the only place the thread blocks.
        const bool asleep = WaitUntil([&pausing] { return pausing != 0 && Processes::State(pausing) == 'S'; },
                                      std::chrono::seconds(10));
        if (!asleep)
        {
            _exit(2);
        }
        std::exit(0);
    }
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(10));
    if (!ended)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the exit waited for the pause";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "2: the thread never slept in its pause";
}
}  // namespace
