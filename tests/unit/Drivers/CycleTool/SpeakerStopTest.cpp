#include <gtest/gtest.h>

#include <chrono>

#include "Drivers/SoundFixture.h"
#include "Drivers/Speaker.h"
#include "support/Processes.h"

namespace
{
// cycletool's build of the speaker kills its player at once, without asking it to end first: even a
// player that ignores SIGTERM is gone, and reaped, well within the second the analyzer's stop waits.
using CycleToolSpeaker = SoundFixture;

TEST_F(CycleToolSpeaker, StopKillsThePlayerAtOnceAndReapsIt)
{
    Speaker speaker;
    ASSERT_TRUE(PlayIgnoringSigterm(speaker));
    const pid_t player = speaker.GetPlayerPid();
    ASSERT_TRUE(m_tools->WaitForLines(1, std::chrono::seconds(20)));

    const auto start = std::chrono::steady_clock::now();
    speaker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(-1, speaker.GetPlayerPid());
    EXPECT_TRUE(Processes::IsReapedChild(player));
}
}  // namespace
