#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>

#include "Drivers/Delay.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/MessagingControl.h"
#include "Frameworks/Threading/Pause.h"
#include "Platform/Platform.h"
#include "System/Probes.h"
#include "System/SystemConfigurationText.h"
#include "System/SystemControl/SystemConfiguration.h"
#include "System/SystemControl/SystemControl.h"
#include "support/Processes.h"
#include "support/SimulatedRoot.h"
#include "support/SoundTools.h"
#include "support/TempRoot.h"

namespace
{
using std::chrono::seconds;

const char* const kConfigurationPath = "/usr/share/vetra/bin/configuration/analyzer.conf.xml";

// The order in which a reset kills the threads.
const std::vector<std::string> kKillOrder = {
    "MeasurementEngine", "TestInterface",   "RemoteIndicatorControl", "SystemMonitor", "UserInterfaceDataControl",
    "DeviceMonitor",     "MessagingControl", "LoggingControl",         "SystemControl",
};

const std::vector<std::string> kProbeNames = {
    "LoggingControl", "DeviceMonitor",  "UserInterfaceDataControl", "SystemMonitor",
    "RemoteIndicatorControl", "TestInterface", "MeasurementEngine",
};

class SystemControlTest : public ::testing::Test
{
protected:
    SystemControlTest()
    {
        WriteConfiguration(ConfigurationText(SystemControlSection() + LoggingSection({{"LoggingLevel", "ERROR_LOG_LEVEL"}})));
        m_liveMessages = MessageBase::GetLiveCount();
        // Every text that passes the log call, whether or not a router takes it, with when.
        MessageController::SetLogHook([this](const StdString& text, LogLevel, ControllerType controller) {
            m_journal.Add(GetControllerName(controller), text);
        });
        // The reset's seconds, shortened; the test of the pauses themselves puts real time back.
        Pause::SetWaitFunction(ShortPause);
    }
    ~SystemControlTest() override
    {
        ResumeDelays();
        Pause::SetWaitFunction(nullptr);
        Pause::Reset();
        MessageController::SetLogHook(nullptr);
        SystemControl::SetThreadFactory(nullptr);
        SetLoggingLevel(RUMOR_LOG_LEVEL);
    }

    void WriteConfiguration(const std::string& text) { TempRoot::WriteText(m_root / kConfigurationPath, text); }

    // Probes for every controller but the router and those in real; a type in missing cannot be made.
    void UseProbes(std::set<ControllerType> real = {}, std::set<ControllerType> missing = {})
    {
        SystemControl::SetThreadFactory([this, real, missing](ControllerType type) -> ThreadControl* {
            ++m_made;
            if (missing.count(type) != 0)
            {
                return nullptr;
            }
            if (type == Controller::MessagingControl || real.count(type) != 0)
            {
                return SystemControl::CreateController(type);
            }
            return new ResetProbe(type, m_journal);
        });
    }

    // A new system, once it and every thread are idle. A system that starts by itself leaves the idle
    // state after its delay, between two looks perhaps: waitForIdle false returns it at once.
    std::unique_ptr<SystemControl> StartSystem(bool waitForIdle = true)
    {
        m_journal.Clear();
        auto system = std::make_unique<SystemControl>();
        if (!waitForIdle)
        {
            return system;
        }
        // The thread list is complete once system control itself is idle (its state is atomic).
        const bool idle = WaitUntil(
            [&] {
                if (system->GetState() != IDLE_STATE)
                {
                    return false;
                }
                for (const ThreadControl* thread : system->GetThreads())
                {
                    if (thread->GetState() != IDLE_STATE)
                    {
                        return false;
                    }
                }
                return true;
            },
            seconds(30));
        EXPECT_TRUE(idle) << "the system did not reach IDLE_STATE";
        return system;
    }

    static void Send(CommandType command)
    {
        auto* message = new CommandMessage;
        message->SetCommand(command);
        ASSERT_TRUE(MessageController::SendMessage(message, Controller::SystemControl));
    }

    Clock::time_point When(const std::string& thread, const std::string& what) const
    {
        for (const Journal::Event& event : m_journal.Events())
        {
            if (event.thread == thread && event.what == what)
            {
                return event.when;
            }
        }
        ADD_FAILURE() << thread << " never saw " << what;
        return Clock::time_point();
    }

    SimulatedRoot m_root;
    Journal m_journal;
    long m_liveMessages = 0;
    std::atomic<int> m_made{0};
};

// What the lamp's controller and monitor logged, and the sound tools' calls: what a round that did not
// sound its alarm shows of why.
std::string LampAndSounds(const Journal& journal, const SoundToolsOnPath& tools)
{
    std::string text = "log:";
    for (const Journal::Event& event : journal.Events())
    {
        if (event.thread == "RemoteIndicatorControl" || event.thread == "SystemMonitor")
        {
            text += "\n  " + event.thread + ": " + event.what;
        }
    }
    text += "\nsound tools:";
    for (const std::string& line : tools.Lines())
    {
        text += "\n  " + line;
    }
    return text;
}

double SecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}
}  // namespace

TEST_F(SystemControlTest, ResetKillsInOrderWithPausesJoinsEverythingAndANewSystemStarts)
{
    Pause::SetWaitFunction(nullptr);
    UseProbes();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first system" : "the system built after the reset");
        std::unique_ptr<SystemControl> system = StartSystem();
        ASSERT_EQ(size_t{8}, system->GetThreads().size());
        ASSERT_NE(nullptr, GetSystemConfiguration());
        // The system after a reset waits again as the first one does.
        EXPECT_FALSE(DelaysStopped());

        const Clock::time_point reset = Clock::now();
        Send(RESET_SYSTEM);
        ASSERT_TRUE(system->Join());
        // No motor move, valve kick or settle time held the kills.
        EXPECT_TRUE(DelaysStopped());

        std::vector<std::string> killed;
        for (const Journal::Event& event : m_journal.Events())
        {
            if (event.what.rfind("Killing Thread for - ", 0) == 0)
            {
                killed.push_back(event.what.substr(21));
            }
        }
        EXPECT_EQ(kKillOrder, killed);

        // The six workers at once, then a second for the router, a second for the logger.
        const Clock::time_point workers = When("DeviceMonitor", "Killing Thread for - DeviceMonitor");
        const Clock::time_point router = When("MessagingControl", "Killing Thread for - MessagingControl");
        const Clock::time_point logger = When("LoggingControl", "Killing Thread for - LoggingControl");
        const Clock::time_point self = When("SystemControl", "Killing Thread for - SystemControl");
        EXPECT_LT(SecondsBetween(reset, workers), 1.0);
        EXPECT_GE(SecondsBetween(workers, router), 1.0);
        EXPECT_LT(SecondsBetween(workers, router), 3.0);
        EXPECT_GE(SecondsBetween(router, logger), 1.0);
        EXPECT_LT(SecondsBetween(router, logger), 3.0);
        EXPECT_LT(SecondsBetween(logger, self), 1.0);

        // Every thread ended before the first was deleted: the router may post to any of them until then.
        Clock::time_point lastEnd = When("MessagingControl", "Changing to POST_EXITING_STATE State for - MessagingControl");
        Clock::time_point firstDelete = Clock::time_point::max();
        for (const std::string& name : kProbeNames)
        {
            EXPECT_EQ(1, m_journal.Count(name, "exited")) << name;
            EXPECT_EQ(1, m_journal.Count(name, "deleted")) << name;
            lastEnd = std::max(lastEnd, When(name, "exited"));
            firstDelete = std::min(firstDelete, When(name, "deleted"));
        }
        EXPECT_LT(lastEnd, firstDelete);

        EXPECT_EQ(nullptr, GetSystemConfiguration());
        EXPECT_EQ(nullptr, MessageBase::GetMessagingControl());
        EXPECT_EQ(POST_EXITING_STATE, system->GetState());
        system.reset();
        EXPECT_EQ(m_liveMessages, MessageBase::GetLiveCount());
    }
}

TEST_F(SystemControlTest, TwentyResetsLeaveThreadsAndDescriptorsAsTheyWere)
{
    UseProbes({Controller::LoggingControl});
    // One round first: the process's lazily made resources (syslog, the sanitizers' own) settle.
    auto cycle = [this] {
        std::unique_ptr<SystemControl> system = StartSystem();
        Send(RESET_SYSTEM);
        ASSERT_TRUE(system->Join());
    };
    const int before = ThreadCount();
    cycle();
    // Back to the count before, unless a sanitizer has started a thread of its own.
    ThreadCountComesBackTo(before, std::chrono::seconds(1));
    const int threads = ThreadCount();
    const int descriptors = DescriptorCount();
    for (int round = 0; round < 20; ++round)
    {
        cycle();
        ASSERT_FALSE(HasFatalFailure()) << "round " << round;
    }
    EXPECT_TRUE(ThreadCountComesBackTo(threads)) << ThreadCount() << " threads, " << threads << " before";
    EXPECT_EQ(descriptors, DescriptorCount());
    EXPECT_EQ(m_liveMessages, MessageBase::GetLiveCount());
}

TEST_F(SystemControlTest, ResetsWithTheLampSoundingLeaveNoProcessThreadOrDescriptorBehind)
{
    WriteConfiguration(ConfigurationText(SystemControlSection() + LoggingSection({{"LoggingLevel", "ERROR_LOG_LEVEL"}}) +
                                         RemoteIndicatorSection() + SystemMonitorSection()));
    TempRoot::WriteText(m_root / "/simulation/instrument.conf", "sound_play_ms = 100\n");
    SoundToolsOnPath tools(m_root.Path());
    UseProbes({Controller::LoggingControl, Controller::RemoteIndicatorControl, Controller::SystemMonitor,
               Controller::DeviceMonitor});
    const std::string alarm = tools.PlayLine("alarm.wav");
    double resetting = 0.0;
    auto cycle = [&] {
        std::unique_ptr<SystemControl> system = StartSystem();
        // Whatever fails below, the round's system is reset and joined, so the test fails instead of
        // waiting for threads that nobody ends.
        struct EndSystem
        {
            std::unique_ptr<SystemControl>& system;
            ~EndSystem()
            {
                if (system != nullptr)
                {
                    Send(RESET_SYSTEM);
                    EXPECT_TRUE(system->Join());
                }
            }
        } end{system};
        // A result above the alarm level: the lamp sounds its alarm until the reset.
        const size_t plays = tools.LinesStartingWith(alarm).size();
        MeasurementResults results;
        results.SetChlorine(10.0);
        auto* result = new MeasurementMessage;
        result->SetMeasurementResults(results);
        ASSERT_TRUE(MessageController::SendMessage(result, Controller::MeasurementEngine));
        ASSERT_TRUE(WaitUntil([&] { return tools.LinesStartingWith(alarm).size() > plays; }, seconds(30)))
            << "no alarm played; " << LampAndSounds(m_journal, tools);
        const Clock::time_point reset = Clock::now();
        Send(RESET_SYSTEM);
        ASSERT_TRUE(system->Join());
        system.reset();
        resetting += SecondsBetween(reset, Clock::now());
    };
    // At rest before any system; the first round opens what stays open (the log, the libraries).
    const int threads = ThreadCountAtRest();
    cycle();
    ASSERT_TRUE(ThreadCountComesBackTo(threads)) << ThreadCount() << " threads, " << threads << " at rest";
    const int descriptors = DescriptorCount();
    resetting = 0.0;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round)
    {
        cycle();
        ASSERT_FALSE(HasFatalFailure()) << "round " << round;
    }
    EXPECT_TRUE(ThreadCountComesBackTo(threads)) << ThreadCount() << " threads, " << threads << " before";
    EXPECT_EQ(descriptors, DescriptorCount());
    // No player, and no zombie of one.
    EXPECT_TRUE(Processes::ChildrenOf(getpid()).empty());
    std::printf("a reset with the alarm sounding took %.2f s; threads %d, then %d; descriptors %d, then %d; "
                "children left %zu\n",
                resetting / rounds, threads, ThreadCount(), descriptors, DescriptorCount(),
                Processes::ChildrenOf(getpid()).size());
    EXPECT_EQ(m_liveMessages, MessageBase::GetLiveCount());
}

TEST_F(SystemControlTest, AFailedCreationEndsWhatWasMadeAndTheSystem)
{
    UseProbes({}, {Controller::SystemMonitor});
    SystemControl system;
    ASSERT_TRUE(system.Join());

    EXPECT_EQ(1, m_journal.Count("SystemControl", "Unable to Create SystemMonitor - SystemControl"));
    // The router, the logger, the device monitor and the GUI link were made; all ended and are gone.
    for (const std::string name : {"LoggingControl", "DeviceMonitor", "UserInterfaceDataControl"})
    {
        EXPECT_EQ(1, m_journal.Count(name, "killed")) << name;
        EXPECT_EQ(1, m_journal.Count(name, "exited")) << name;
        EXPECT_EQ(1, m_journal.Count(name, "deleted")) << name;
        EXPECT_EQ(0, m_journal.Count(name, "MOVE_TO_IDLE")) << name;
    }
    EXPECT_EQ(1, m_journal.Count("MessagingControl", "Changing to POST_EXITING_STATE State for - MessagingControl"));
    EXPECT_EQ(5, m_made.load());
    EXPECT_EQ(nullptr, MessageBase::GetMessagingControl());
    EXPECT_EQ(nullptr, GetSystemConfiguration());
    EXPECT_EQ(m_liveMessages, MessageBase::GetLiveCount());
}

TEST_F(SystemControlTest, WithoutAUsableConfigurationNoThreadIsMade)
{
    const struct
    {
        const char* name;
        const char* text;  // nullptr: no file
    } cases[] = {
        {"no file", nullptr},
        {"not well formed", "<ROOT_ANALYZER><SYSTEM_CONTROL_INFO></ROOT_ANALYZER>"},
        {"another root", "<ROOT_OTHER><SYSTEM_CONTROL_INFO/></ROOT_OTHER>"},
        {"no system control section", "<ROOT_ANALYZER><LOGGING_INFO/></ROOT_ANALYZER>"},
    };
    UseProbes();
    const int threads = ThreadCountAtRest();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::remove((m_root / kConfigurationPath).c_str());
        if (c.text != nullptr)
        {
            WriteConfiguration(c.text);
        }
        SystemControl system;
        ASSERT_TRUE(system.Join());
        EXPECT_EQ(0, m_made.load());
        EXPECT_TRUE(system.GetThreads().empty());
        EXPECT_EQ(nullptr, GetSystemConfiguration());
        EXPECT_EQ(nullptr, MessageBase::GetMessagingControl());
        EXPECT_TRUE(ThreadCountComesBackTo(threads)) << ThreadCount() << " threads, " << threads << " before";
    }
}

std::atomic<bool> g_secondResetQueued{false};

// The first reset holds at its first pause until the test has queued the second one.
void PauseUntilSecondResetQueued(unsigned seconds)
{
    WaitUntil([] { return g_secondResetQueued.load(); }, std::chrono::seconds(30));
    ShortPause(seconds);
}

TEST_F(SystemControlTest, ASecondResetWhileResettingDoesNothingMore)
{
    g_secondResetQueued = false;
    Pause::SetWaitFunction(PauseUntilSecondResetQueued);
    UseProbes();
    std::unique_ptr<SystemControl> system = StartSystem();
    // Straight into its queue, so that the second waits there, ahead of the kill, while the first runs.
    // Both are addressed before either is sent: the first reset takes the router away, and with it the
    // lookup of the source.
    std::unique_ptr<CommandMessage> resets[2];
    for (std::unique_ptr<CommandMessage>& reset : resets)
    {
        reset = std::make_unique<CommandMessage>();
        reset->SetCommand(RESET_SYSTEM);
        reset->SetSourceById(Controller::SystemControl);
        reset->SetDestination(system.get());
    }
    bool sent[2] = {};
    for (int n = 0; n < 2; ++n)
    {
        sent[n] = MessageBase::SendOrDelete(std::move(resets[n]));
    }
    g_secondResetQueued = true;
    EXPECT_TRUE(sent[0] && sent[1]);
    ASSERT_TRUE(system->Join());
    EXPECT_EQ(1, m_journal.Count("SystemControl", "Resetting the System from - SystemControl"));
    for (const std::string& name : kKillOrder)
    {
        EXPECT_EQ(1, m_journal.Count(name, "Killing Thread for - " + name)) << name;
    }
}

TEST_F(SystemControlTest, ATeardownDuringTheAutomaticStartStopsItsCommands)
{
    WriteConfiguration(ConfigurationText(SystemControlSection({{"AutoStartMeasurement", "true"},
                                                               {"AutoStartDelay", "100"}}) +
                                         LoggingSection({{"LoggingLevel", "ERROR_LOG_LEVEL"}})));
    // The process is torn down while the start waits to prime.
    Pause::SetWaitFunction([](unsigned asked) {
        if (asked == 5)
        {
            Pause::EndPauses();
        }
    });
    UseProbes();
    std::unique_ptr<SystemControl> system = StartSystem(false);
    ASSERT_TRUE(m_journal.WaitForCount("Sending Command - MOVE_TO_RUNNING", 1, seconds(30)));
    Send(RESET_SYSTEM);
    ASSERT_TRUE(system->Join());
    EXPECT_EQ(0, m_journal.Count("SystemControl", "Sending Command - PRIME_SYSTEM"));
    EXPECT_EQ(1, m_journal.Count("SystemControl", "Resetting the System from - SystemControl"));
}

TEST_F(SystemControlTest, ResultsAreAnsweredWithANewRequestOnlyWhileRunning)
{
    UseProbes();
    std::unique_ptr<SystemControl> system = StartSystem();
    auto result = [] {
        ASSERT_TRUE(MessageController::SendMessage(new MeasurementMessage, Controller::MeasurementEngine));
    };
    // System control takes these in this order: a result while idle, the start (answered with one
    // request), a result while running (another), a result after shutdown, and a last state change
    // that shows everything before it was handled.
    result();
    Send(MOVE_TO_RUNNING);
    result();
    Send(MOVE_TO_SHUTDOWN);
    result();
    Send(MOVE_TO_TEST);
    ASSERT_TRUE(m_journal.WaitFor(
        [](const std::vector<Journal::Event>& events) {
            for (const Journal::Event& event : events)
            {
                if (event.what == "Changing to TEST_STATE State for - SystemControl")
                {
                    return true;
                }
            }
            return false;
        },
        seconds(30)));
    EXPECT_EQ(2, m_journal.Count("SystemControl", "Sending Command - COLLECT_MEASUREMENT"));

    Send(RESET_SYSTEM);
    ASSERT_TRUE(system->Join());
}
