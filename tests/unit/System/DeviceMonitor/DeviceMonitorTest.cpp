#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Frameworks/Configuration/SystemOperationFile.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Threading/Pause.h"
#include "System/DeviceMonitor/DeviceMonitor.h"
#include "System/LampFixture.h"
#include "System/RemoteIndicatorControl/RemoteIndicatorControl.h"

namespace
{
using std::chrono::seconds;

const char* const kPrimaryFile = "/var/log/vetra/data/analyzer.op.xml";
const char* const kBackupFile = "/var/log/vetra/data/analyzer.op.backup.xml";

void ShortPause(unsigned /*seconds*/)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

class DeviceMonitorTest : public LampFixture
{
protected:
    void SetUp() override
    {
        LampFixture::SetUp();
        DeviceMonitor::ClearRunHoursDeadline();
    }

    void TearDown() override
    {
        m_harness.reset();
        // The operation file and the run-hours deadline are process-wide.
        delete SystemOperationFile::GetInstance();
        DeviceMonitor::ClearRunHoursDeadline();
        Pause::SetWaitFunction(nullptr);
        LampFixture::TearDown();
    }

    // The monitor, with probes in the places of the test interface (which asks for the self-tests) and
    // of the system monitor (which sees the analyzer alerts). The lamp controller is the real one or a
    // probe that sees the sound commands.
    DeviceMonitor& StartMonitor(bool realLamp)
    {
        EXPECT_TRUE(LoadConfiguration(RemoteIndicatorSection()));
        m_tester = &AddLampProbe("TestInterface", {PERIODIC_HARDWARE_TEST_DATA_MESSAGE});
        m_alerts = &AddLampProbe("SystemMonitor", {REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE});
        if (realLamp)
        {
            StartController(new RemoteIndicatorControl);
            EXPECT_TRUE(WaitUntil([&] { return LitPins() == "17 18"; }, seconds(30)));
        }
        else
        {
            m_sound = &AddLampProbe("RemoteIndicatorControl", {REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE});
        }
        DeviceMonitor& monitor = StartController(new DeviceMonitor);
        WaitUntilIdle(monitor);
        return monitor;
    }

    static void Command(CommandType command)
    {
        auto* message = new CommandMessage;
        message->SetCommand(command);
        ASSERT_TRUE(Send(message, Controller::TestInterface));
    }

    // Asks for a self-test and waits for its answer.
    bool RunSelfTest(int testId)
    {
        const size_t answered = m_tester->Seen(PERIODIC_HARDWARE_TEST_DATA_MESSAGE, RESPONSE_DIRECTION).size();
        auto* request = new PeriodicHardwareTestMessage;
        request->SetTestId(testId);
        EXPECT_TRUE(Send(request, Controller::TestInterface));
        EXPECT_TRUE(m_tester->WaitForSeen(PERIODIC_HARDWARE_TEST_DATA_MESSAGE, RESPONSE_DIRECTION, answered + 1,
                                          seconds(120)));
        const LampRecord response = m_tester->Seen(PERIODIC_HARDWARE_TEST_DATA_MESSAGE, RESPONSE_DIRECTION).back();
        EXPECT_EQ(0, response.testId);
        return response.result == 1;
    }

    // The analyzer alerts sent so far (each must be analyzer status 2 alone).
    size_t Alerts()
    {
        const std::vector<LampRecord> alerts =
            m_alerts->Seen(REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, REQUEST_DIRECTION);
        for (const LampRecord& alert : alerts)
        {
            EXPECT_EQ(2, alert.analyzer);
            EXPECT_EQ(1, alert.selector);
        }
        return alerts.size();
    }

    // The alerts reach their probe on its own thread, possibly after the answer has reached the tester:
    // waits for count, then checks there are no more.
    bool AlertsReach(size_t count)
    {
        return WaitUntil([&] { return Alerts() >= count; }, seconds(30)) && Alerts() == count;
    }

    std::vector<int> SoundActions() const
    {
        std::vector<int> actions;
        for (const LampRecord& command : m_sound->Seen(REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE, REQUEST_DIRECTION))
        {
            actions.push_back(command.action);
        }
        return actions;
    }

    LampProbe* m_tester = nullptr;
    LampProbe* m_alerts = nullptr;
    LampProbe* m_sound = nullptr;
};

TEST_F(DeviceMonitorTest, EachMeasurementRequestAddsACycleToFourCountersWithoutSaving)
{
    DeviceMonitor& monitor = StartMonitor(false);
    // Straight into its queue, in order: once it is in the test state, the monitor has handled both.
    for (CommandType command : {COLLECT_MEASUREMENT, COLLECT_MEASUREMENT, MOVE_TO_TEST})
    {
        auto* message = new CommandMessage;
        message->SetCommand(command);
        message->SetSource(&monitor);
        message->SetDestination(&monitor);
        ASSERT_TRUE(message->Send());
    }
    ASSERT_TRUE(WaitUntil([&] { return monitor.GetState() == TEST_STATE; }, seconds(30)));
    monitor.Kill();
    ASSERT_TRUE(monitor.Join());
    SystemOperationFile* file = SystemOperationFile::GetInstance();
    ASSERT_NE(nullptr, file);
    for (const char* counter :
         {"TubingRunCycles", "ColorimeterRunCycles", "SampleConditioningRunCycles", "ReagentDeliveryRunCycles"})
    {
        EXPECT_EQ("2", file->GetItemValue(counter)) << counter;
    }
    EXPECT_EQ("0", file->GetItemValue("ElectronicsRunHours"));
    EXPECT_FALSE(Exists(kPrimaryFile));
    EXPECT_FALSE(Exists(kBackupFile));
}

TEST_F(DeviceMonitorTest, TwoHoursAfterTheFirstRunBothRunHourCountersGainTwoAndBothFilesAreSavedOnce)
{
    using MonitorClock = DeviceMonitor::Clock;
    DeviceMonitor& monitor = StartMonitor(false);
    Command(COLLECT_MEASUREMENT);
    Command(MOVE_TO_RUNNING);
    // The first time-out, a second later, sets the deadline two hours ahead.
    MonitorClock::time_point deadline;
    ASSERT_TRUE(WaitUntil([&] { return DeviceMonitor::GetRunHoursDeadline(deadline); }, seconds(30)));
    EXPECT_GT(deadline, MonitorClock::now() + DeviceMonitor::kRunHoursPeriod - seconds(30));
    EXPECT_LE(deadline, MonitorClock::now() + DeviceMonitor::kRunHoursPeriod);
    EXPECT_FALSE(Exists(kPrimaryFile));

    // Two hours on, as far as the deadline knows.
    DeviceMonitor::SetRunHoursDeadline(MonitorClock::now() - std::chrono::milliseconds(1));
    ASSERT_TRUE(WaitUntil([&] { return Exists(kBackupFile); }, seconds(30)));
    const MonitorClock::time_point saved = MonitorClock::now();
    monitor.Kill();
    ASSERT_TRUE(monitor.Join());
    // The next save is two hours away.
    ASSERT_TRUE(DeviceMonitor::GetRunHoursDeadline(deadline));
    EXPECT_GT(deadline, saved + DeviceMonitor::kRunHoursPeriod - seconds(30));

    EXPECT_EQ(Read(kPrimaryFile), Read(kBackupFile));
    // What the files hold, read back: the hours, and the cycle counted before.
    delete SystemOperationFile::GetInstance();
    SystemOperationFile* file = SystemOperationFile::GetInstance();
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("2.00", file->GetItemValue("ElectronicsRunHours"));
    EXPECT_EQ("2.00", file->GetItemValue("RemoteIndicatorRunHours"));
    EXPECT_EQ("1", file->GetItemValue("TubingRunCycles"));

    // The deadline outlives the monitor: a rebuilt one, at its first check, finds it passed and saves.
    DeviceMonitor::SetRunHoursDeadline(MonitorClock::now() - std::chrono::milliseconds(1));
    DeviceMonitor& rebuilt = StartController(new DeviceMonitor);
    WaitUntilIdle(rebuilt);
    Command(MOVE_TO_RUNNING);
    EXPECT_TRUE(WaitUntil([&] { return Read(kBackupFile).find("value=\"4.00\"") != std::string::npos; },
                          seconds(30)));
}

TEST_F(DeviceMonitorTest, BoardVoltagesAreCheckedAgainstTheirLimitsInSinglePrecision)
{
    StartMonitor(false);
    const struct
    {
        const char* knobs;
        bool result;
        std::vector<std::string> errors;
    } cases[] = {
        {"", true, {}},
        {"mux_input_9 = 3.4\n", true, {}},
        {"mux_input_9 = 3.41\n", false, {"3.3V is outside of limits!"}},
        {"mux_input_9 = 2.9\n", true, {}},
        {"mux_input_9 = 2.89\n", false, {"3.3V is outside of limits!"}},
        {"mux_input_10 = 2.01\n", false, {"1.8V is outside of limits!"}},
        {"mux_input_12 = 0.79\n", false, {"1.0V is outside of limits!"}},
        {"mux_input_11 = 1.21\n", false, {"Core 1.0V is outside of limits!"}},
        {"mux_input_9 = 3.5\nmux_input_11 = 0.7\n", false,
         {"3.3V is outside of limits!", "Core 1.0V is outside of limits!"}},
    };
    size_t alerts = Alerts();
    for (const auto& c : cases)
    {
        WriteKnobs(c.knobs);
        m_log.Clear();
        EXPECT_EQ(c.result, RunSelfTest(1)) << c.knobs;
        EXPECT_EQ(c.errors, Errors()) << c.knobs;
        // One alert for any number of voltages outside.
        alerts += c.result ? 0u : 1u;
        EXPECT_TRUE(AlertsReach(alerts)) << c.knobs;
    }
}

TEST_F(DeviceMonitorTest, AFullSelfTestStopsAtTheFirstFailureAndAnUnknownTestFails)
{
    StartMonitor(false);
    WriteKnobs("mux_input_9 = 5\n");
    EXPECT_FALSE(RunSelfTest(5));
    EXPECT_FALSE(RunSelfTest(7));
    EXPECT_FALSE(RunSelfTest(0));
    // Neither the sound nor a motor was touched.
    EXPECT_TRUE(SoundActions().empty());
    EXPECT_TRUE(JournalMatching("pump running").empty());
    EXPECT_TRUE(JournalMatching("stirbar running").empty());
    EXPECT_TRUE(AlertsReach(1));
}

TEST_F(DeviceMonitorTest, AMotorPassesOnlyWhenTheSenseInputRisesAboveItsThresholdWithTheSoundOff)
{
    // The monitor's pauses wait for the lamp controller, which is a probe here.
    Pause::SetWaitFunction(ShortPause);
    StartMonitor(false);
    const struct
    {
        int testId;
        const char* knobs;
        bool result;
        const char* error;  // null: none
        const char* ran;    // the journal's sign that the motor ran
    } cases[] = {
        {3, "", true, nullptr, "pump running"},
        // Readings of 0.5 V and 1.0 V: a rise of exactly 0.5 V.
        {3, "sense_idle = 0.5\nsense_pump = 0.5\n", false, "Reagent delivery stepper motor test failed", "pump running"},
        {4, "", true, nullptr, "stirbar running"},
        {4, "sense_stir = 0\n", false, "Stir bar stepper motor test failed", "stirbar running"},
    };
    size_t alerts = Alerts();
    for (const auto& c : cases)
    {
        WriteKnobs(c.knobs);
        m_log.Clear();
        const size_t actions = SoundActions().size();
        const size_t mark = Journal().size();
        EXPECT_EQ(c.result, RunSelfTest(c.testId)) << c.knobs;
        EXPECT_EQ(c.error != nullptr ? std::vector<std::string>{c.error} : std::vector<std::string>{}, Errors())
            << c.knobs;
        alerts += c.result ? 0u : 1u;
        EXPECT_TRUE(AlertsReach(alerts)) << c.knobs;
        // The sound off before the readings, and back afterwards.
        EXPECT_TRUE(WaitUntil([&] { return SoundActions().size() >= actions + 2; }, seconds(30))) << c.knobs;
        const std::vector<int> all = SoundActions();
        EXPECT_EQ((std::vector<int>{0, 2}), std::vector<int>(all.begin() + static_cast<long>(actions), all.end()));
        EXPECT_FALSE(JournalMatching(c.ran, mark).empty()) << c.knobs;
    }
    // Stopped and released.
    EXPECT_EQ("pump stopped", JournalMatching("pump ").back().substr(0, 12));
    EXPECT_FALSE(Exists("/sys/class/pwm/pwmchip0/pwm1"));
    EXPECT_FALSE(Exists("/sys/class/pwm/pwmchip0/pwm2"));
}

TEST_F(DeviceMonitorTest, TheSelfTestsPassWithTheLampsPlayerAndAnAmplifierThatHearsNothingFails)
{
    // A play lasts longer than the two seconds from the request to the reading while it plays, and less
    // than the three seconds the monitor gives a stop before it reads the silence.
    WriteKnobs("sound_play_ms = 2500\n");
    StartMonitor(true);
    const auto start = Clock::now();
    EXPECT_TRUE(RunSelfTest(5));
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("a full self-test took %.2f s\n", took);
    EXPECT_GE(took, 20.0);
    EXPECT_EQ(0u, Alerts());
    EXPECT_FALSE(m_tools->LinesStartingWith(m_tools->PlayLine("alert.wav")).empty());

    WriteKnobs("sound_play_ms = 2500\nsense_sound = 0\n");
    EXPECT_FALSE(RunSelfTest(2));
    EXPECT_EQ((std::vector<std::string>{"Audio amp test failed"}), Errors());
    EXPECT_TRUE(AlertsReach(1));
    // The lamp shows the analyzer alert.
    EXPECT_TRUE(WaitUntil([&] { return LitPins() == "16 18"; }, seconds(30)));
}

TEST_F(DeviceMonitorTest, PollingTheCardPrintsEachChangeOfItsPresence)
{
    Console console;
    // No card, as last seen: nothing to say.
    DeviceMonitor::PollSDCard(0, nullptr, nullptr);
    TempRoot::WriteText(m_root / "/dev/mmcblk0", "");
    DeviceMonitor::PollSDCard(0, nullptr, nullptr);
    DeviceMonitor::PollSDCard(0, nullptr, nullptr);
    std::remove((m_root / "/dev/mmcblk0").c_str());
    DeviceMonitor::PollSDCard(0, nullptr, nullptr);
    console.Finish();
    EXPECT_EQ("SD card inserted! \nSD card removed !\n", console.Out());
    EXPECT_TRUE(DeviceMonitor::SdCardChanged());
}
}  // namespace
