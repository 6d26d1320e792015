#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Drivers/SoundFixture.h"
#include "Drivers/Speaker.h"
#include "System/Probes.h"
#include "support/Processes.h"
#include "support/SoundTools.h"
#include "support/TempRoot.h"
#include "support/WaitUntil.h"

namespace
{
using std::chrono::seconds;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The analyzer's speaker on a simulated board whose aplay plays for 100 ms.
class SpeakerTest : public SoundFixture
{
protected:
    // Waits for the first play of a player that was just started.
    void WaitForAPlay(size_t linesBefore)
    {
        ASSERT_TRUE(m_tools->WaitForLines(linesBefore + 1, seconds(20))) << "the player never played";
    }

    // Only the simulated board's folder on PATH, so that a tool removed from it is missing.
    void OnlyTheBoardsToolsOnPath() { setenv("PATH", SimulatedSoundTools::Folder(m_root.Path()).c_str(), 1); }
    std::string ToolPath(const std::string& tool) { return SimulatedSoundTools::Folder(m_root.Path()) + "/" + tool; }

    // The processor time a process and its reaped children have used, in clock ticks.
    static long ProcessorTicks(pid_t pid)
    {
        const std::string text = Processes::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t name = text.rfind(')');
        std::istringstream fields(name == std::string::npos ? std::string() : text.substr(name + 2));
        std::string field;
        long ticks = 0;
        // Fields 14 to 17 (utime, stime, cutime, cstime) are the 12th to 15th after the name.
        for (int n = 3; n <= 17 && fields >> field; ++n)
        {
            if (n >= 14)
            {
                ticks += std::stol(field);
            }
        }
        return ticks;
    }

    // How long a stop takes.
    static double TimedStop(Speaker& speaker)
    {
        const Clock::time_point start = Clock::now();
        speaker.Stop();
        return SecondsSince(start);
    }
};

TEST_F(SpeakerTest, MixerCommandsRunThroughTheShellAndAVolumeOutOfRangeRunsNothing)
{
    Speaker speaker;
    const struct
    {
        const char* name;
        std::function<bool()> call;
        bool result;
        const char* line;  // null: nothing runs
    } cases[] = {
        {"unmute", [&] { return speaker.Unmute(true); }, true, "amixer|set|-q|Output Mixer HiFi|unmute|"},
        {"mute", [&] { return speaker.Unmute(false); }, true, "amixer|set|-q|Output Mixer HiFi|mute|"},
        {"95 95", [&] { return speaker.SetVolume(95, 95); }, true, "amixer|set|-q|Master|95%,95%|"},
        {"0 100", [&] { return speaker.SetVolume(0, 100); }, true, "amixer|set|-q|Master|0%,100%|"},
        {"101 50", [&] { return speaker.SetVolume(101, 50); }, false, nullptr},
        {"50 101", [&] { return speaker.SetVolume(50, 101); }, false, nullptr},
        {"-1 0", [&] { return speaker.SetVolume(-1, 0); }, false, nullptr},
        {"0 -1", [&] { return speaker.SetVolume(0, -1); }, false, nullptr},
    };
    for (const auto& c : cases)
    {
        const size_t before = m_tools->Lines().size();
        EXPECT_EQ(c.result, c.call()) << c.name;
        const std::vector<std::string> expected = c.line != nullptr ? std::vector<std::string>{c.line}
                                                                    : std::vector<std::string>{};
        EXPECT_EQ(expected, m_tools->LinesStartingWith("", before)) << c.name;
    }

    // A mixer without these controls fails the command, and the lamp must still work; so does a board
    // without a mixer, which says so at each call.
    m_tools->ReplaceTool("amixer", "#!/bin/sh\nexit 1\n");
    EXPECT_TRUE(speaker.Unmute(true));
    EXPECT_TRUE(speaker.SetVolume(95, 95));
    OnlyTheBoardsToolsOnPath();
    ASSERT_EQ(0, unlink(ToolPath("amixer").c_str()));
    Console console;
    EXPECT_TRUE(speaker.Unmute(true));
    EXPECT_TRUE(speaker.SetVolume(95, 95));
    EXPECT_EQ("Speaker: amixer could not be run\nSpeaker: amixer could not be run\n", console.Err());
}

TEST_F(SpeakerTest, AMixerThatDoesNotEndInTimeIsKilledWithWhatItStartedAndTheCallFails)
{
    // A mixer that starts a child, tells who both are, and hangs.
    const std::string pids = m_root.Path() + "/simulation/amixer.pids";
    m_tools->ReplaceTool("amixer", "#!/bin/sh\nsleep 100000 &\necho $$ $! >" + pids + ".new\nmv " + pids + ".new " +
                                       pids + "\nwait\n");
    // No limit until the mixer has started its child: one killed before would show nothing of its group.
    Speaker::SetMixerTimeLimit(std::chrono::hours(1));
    Console console;
    Speaker speaker;
    const Clock::time_point start = Clock::now();
    std::future<bool> call = std::async(std::launch::async, [&speaker] { return speaker.Unmute(true); });
    const bool started = WaitUntil([&] { return TempRoot::Exists(pids); }, seconds(20));
    pid_t shell = 0;
    pid_t sleeper = 0;
    std::istringstream(TempRoot::ReadText(pids)) >> shell >> sleeper;
    Speaker::SetMixerTimeLimit(std::chrono::milliseconds(300));
    const bool ended = call.wait_for(seconds(10)) == std::future_status::ready;
    if (!ended)
    {
        // The mixer holds the caller: end it, so that the test can.
        for (const pid_t pid : {sleeper, shell})
        {
            if (pid > 1)
            {
                kill(pid, SIGKILL);
            }
        }
    }
    const bool result = call.get();
    Speaker::SetMixerTimeLimit(std::chrono::milliseconds(0));
    ASSERT_TRUE(started) << "the mixer never started its child";
    ASSERT_TRUE(ended) << "the mixer call did not end";
    EXPECT_GE(SecondsSince(start), 0.3);
    EXPECT_FALSE(result);
    ASSERT_GT(shell, 0);
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(Processes::IsReapedChild(shell));
    const bool sleeperEnded = WaitUntil([&] { return Processes::HasEnded(sleeper); }, seconds(10));
    if (!sleeperEnded)
    {
        kill(sleeper, SIGKILL);
    }
    EXPECT_TRUE(sleeperEnded) << "the mixer's child outlived it";
    EXPECT_EQ("Speaker: amixer did not end in time\n", console.Err());
}

TEST_F(SpeakerTest, APlayerRepeatsItsSoundWithItsGapUntilAStopThatTakesASecondAndReaps)
{
    Console console;
    Speaker speaker;
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(speaker.Play("/sounds/one two.wav", 300000));
    const pid_t player = speaker.GetPlayerPid();
    ASSERT_GT(player, 0);
    ASSERT_TRUE(m_tools->WaitForLines(3, seconds(20)));
    // Each play lasts 100 ms and is followed by the gap.
    EXPECT_GE(SecondsSince(started), 2 * 0.4);

    EXPECT_FALSE(speaker.Play("/sounds/other.wav", 0));
    EXPECT_EQ(player, speaker.GetPlayerPid());

    // The player ends on SIGTERM at once: it is reaped after the first second, with no SIGKILL.
    const double stop = TimedStop(speaker);
    EXPECT_GE(stop, 1.0);
    EXPECT_LT(stop, 4.5);
    EXPECT_EQ(-1, speaker.GetPlayerPid());
    EXPECT_TRUE(Processes::IsReapedChild(player));
    speaker.Stop();

    console.Finish();
    const std::string self = std::to_string(getpid());
    const std::string child = std::to_string(player);
    EXPECT_NE(std::string::npos,
              console.Out().find("In Parent Process: Own pid = " + self + " and Child pid = " + child + "\n"));
    EXPECT_NE(std::string::npos,
              console.Out().find("In Child Process: Own pid = " + child + " and Parent pid = " + self + "\n"));
    EXPECT_EQ("Speaker: already in play\n", console.Err());
    for (const std::string& line : m_tools->Lines())
    {
        EXPECT_EQ("aplay|-q|/sounds/one two.wav|", line);
    }
}

TEST_F(SpeakerTest, ANegativeGapCountsAsNone)
{
    Speaker speaker;
    ASSERT_TRUE(speaker.Play("/sounds/one.wav", -1));
    EXPECT_TRUE(m_tools->WaitForLines(3, seconds(20)));
}

TEST_F(SpeakerTest, ThePlayerHoldsOnlyTheStandardDescriptorsAndEndsOnSigtermThoughTheProgramBlocksIt)
{
    // As in the analyzer: the termination signals blocked in the thread that plays, and a descriptor
    // that would survive an exec.
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGHUP);
    sigset_t saved;
    ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &termination, &saved));
    int kept[2];
    ASSERT_EQ(0, pipe(kept));

    Speaker speaker;
    const bool played = speaker.Play("/sounds/one.wav", 200000);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ASSERT_TRUE(played);
    WaitForAPlay(0);
    // Besides the standard three, only the pipe the player opens around each start of its tool, which
    // is never one of the program's.
    const auto target = [](pid_t pid, int fd) {
        char link[256] = {};
        const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
        const ssize_t n = readlink(path.c_str(), link, sizeof(link) - 1);
        return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
    };
    const std::set<std::string> programs = {target(getpid(), kept[0]), target(getpid(), kept[1])};
    const pid_t player = speaker.GetPlayerPid();
    const std::set<int> descriptors = Processes::DescriptorsOf(player);
    EXPECT_FALSE(descriptors.empty());
    for (int fd : descriptors)
    {
        if (fd >= 3)
        {
            const std::string held = target(player, fd);
            EXPECT_EQ(0u, held.rfind("pipe:", 0)) << fd << " " << held;
            EXPECT_EQ(0u, programs.count(held)) << fd << " " << held;
        }
    }
    EXPECT_LT(TimedStop(speaker), 4.5);
    close(kept[0]);
    close(kept[1]);
}

TEST_F(SpeakerTest, AStopEndsTheToolWithItsPlayerAndTheToolRunsWithDefaultSignalsWhateverTheProgramSet)
{
    // A tool that never ends, and notes what it was given.
    const std::string noted = m_root.Path() + "/simulation/aplay.noted";
    m_tools->ReplaceTool("aplay", "#!/bin/sh\n{ echo $$; grep -E '^Sig(Ign|Blk):' /proc/self/status; } >" + noted +
                                      ".new\nmv " + noted + ".new " + noted + "\nexec sleep 100000\n");
    // As a launcher may leave the program: termination signals ignored, others blocked.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved[3] = {};
    const int ignored[] = {SIGTERM, SIGINT, SIGHUP};
    for (int n = 0; n < 3; ++n)
    {
        ASSERT_EQ(0, sigaction(ignored[n], &ignore, &saved[n]));
    }
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGALRM);
    sigset_t savedMask;
    ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &blocked, &savedMask));
    Speaker speaker;
    const bool played = speaker.Play("/sounds/one.wav", 0);
    pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
    for (int n = 0; n < 3; ++n)
    {
        sigaction(ignored[n], &saved[n], nullptr);
    }
    ASSERT_TRUE(played);
    ASSERT_TRUE(WaitUntil([&] { return TempRoot::Exists(noted); }, seconds(20))) << "the tool never ran";
    std::istringstream lines(TempRoot::ReadText(noted));
    pid_t tool = 0;
    lines >> tool;
    std::map<std::string, std::string> masks;
    std::string name;
    std::string mask;
    while (lines >> name >> mask)
    {
        masks[name] = mask;
    }
    EXPECT_EQ("0000000000000000", masks["SigIgn:"]);
    EXPECT_EQ("0000000000000000", masks["SigBlk:"]);

    // The player ends on the first SIGTERM, and the tool with it.
    EXPECT_LT(TimedStop(speaker), 4.5);
    ASSERT_GT(tool, 0);
    const bool toolEnded = WaitUntil([&] { return Processes::HasEnded(tool); }, seconds(10));
    if (!toolEnded)
    {
        kill(tool, SIGKILL);
    }
    EXPECT_TRUE(toolEnded);
}

TEST_F(SpeakerTest, APlayerThatCannotRunItsToolSaysSoOnceAndKeepsTryingWithoutSpinning)
{
    OnlyTheBoardsToolsOnPath();
    ASSERT_EQ(0, unlink(ToolPath("aplay").c_str()));
    Console console;
    Speaker speaker;
    // No gap: the attempts still pause.
    ASSERT_TRUE(speaker.Play("/sounds/one.wav", 0));
    const pid_t player = speaker.GetPlayerPid();
    const std::string notRun = "Speaker: aplay could not be run\n";
    ASSERT_TRUE(console.WaitForErr(notRun, seconds(20))) << "the first attempt never failed";
    // The attempts that follow, for a while: a player that retried at once would spend most of it.
    const long ticksBefore = ProcessorTicks(player);
    const Clock::time_point windowStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const long busy = ProcessorTicks(player) - ticksBefore;
    const double window = SecondsSince(windowStart);

    // The tool comes back (one that needs nothing from PATH): the next attempt plays.
    m_tools->ReplaceTool("aplay", "#!/bin/sh\necho 'aplay|' >>" + m_root.Path() + "/simulation/sound.log\n");
    EXPECT_TRUE(m_tools->WaitForLines(1, seconds(20)));
    speaker.Stop();
    EXPECT_EQ(notRun, console.Err());
    EXPECT_LT(static_cast<double>(busy), sysconf(_SC_CLK_TCK) * window / 2) << busy << " ticks in " << window << " s";
}

TEST_F(SpeakerTest, APlayerThatIgnoresSigtermIsKilledAfterFiveSecondsAndReaped)
{
    Speaker speaker;
    ASSERT_TRUE(PlayIgnoringSigterm(speaker));
    const pid_t player = speaker.GetPlayerPid();
    WaitForAPlay(0);

    const double stop = TimedStop(speaker);
    EXPECT_GE(stop, 5.0);
    EXPECT_LT(stop, 10.0);
    EXPECT_TRUE(Processes::IsReapedChild(player));
}

TEST_F(SpeakerTest, APlayerWhoseProgramHasGoneEndsAfterItsPlay)
{
    int report[2];
    ASSERT_EQ(0, pipe(report));
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0)
    {
        // A program that dies without its destructors, as a crash does: nothing stops the player.
        auto* speaker = new Speaker;
        speaker->Play("/sounds/last.wav", 100000);
        const pid_t player = speaker->GetPlayerPid();
        const ssize_t written = write(report[1], &player, sizeof player);
        _exit(written == sizeof player ? 0 : 1);
    }
    close(report[1]);
    pid_t player = -1;
    const ssize_t got = read(report[0], &player, sizeof player);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(program, waitpid(program, &status, 0));
    ASSERT_EQ(static_cast<ssize_t>(sizeof player), got);
    ASSERT_GT(player, 0);
    EXPECT_TRUE(WaitUntil([&] { return Processes::HasEnded(player); }, seconds(10)));
}
}  // namespace
