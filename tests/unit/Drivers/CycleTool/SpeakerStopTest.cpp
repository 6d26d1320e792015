#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "Drivers/Speaker.h"
#include "support/Processes.h"
#include "support/SimulatedRoot.h"
#include "support/SoundTools.h"

namespace
{
// cycletool's build of the speaker kills its player at once, without asking it to end first: even a
// player that ignores SIGTERM is gone, and reaped, well within the second the analyzer's stop waits.
TEST(CycleToolSpeaker, StopKillsThePlayerAtOnceAndReapsIt)
{
    SimulatedRoot root;
    {
        SoundToolsOnPath tools(root.Path());
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction saved = {};
        ASSERT_EQ(0, sigaction(SIGTERM, &ignore, &saved));
        Speaker speaker;
        const bool played = speaker.Play("/sounds/one.wav", 100000);
        sigaction(SIGTERM, &saved, nullptr);
        ASSERT_TRUE(played);
        const pid_t player = speaker.GetPlayerPid();
        ASSERT_TRUE(tools.WaitForLines(1, std::chrono::seconds(20)));

        const auto start = std::chrono::steady_clock::now();
        speaker.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
        EXPECT_EQ(-1, speaker.GetPlayerPid());
        EXPECT_TRUE(Processes::IsReapedChild(player));
    }
}
}  // namespace
