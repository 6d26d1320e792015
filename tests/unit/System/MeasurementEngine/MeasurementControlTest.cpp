#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Drivers/Delay.h"
#include "Drivers/SysfsFile.h"
#include "Frameworks/Configuration/StepNames.h"
#include "Platform/BoardWiring.h"
#include "System/MeasurementEngine/MeasurementControl.h"
#include "System/Probes.h"
#include "support/LogCapture.h"
#include "support/RouterHarness.h"
#include "MeasurementFixture.h"
#include "MeasurementProbe.h"

namespace
{
using std::chrono::seconds;

std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

size_t CountOf(const std::vector<std::string>& texts, const std::string& text)
{
    return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
}

std::vector<std::string> CycleTexts(const char* adjustment, const char* end)
{
    std::vector<std::string> texts;
    for (int index = 0; index < kMeasurementStepCount; ++index)
    {
        texts.push_back("Executing " + std::string(StepDescriptions[index].c_str()) + " Step");
        if (index == kLEDAdjustmentStepIndex)
        {
            texts.push_back(adjustment);
        }
    }
    texts.push_back("Waiting for Next Measurement Initiation");
    texts.push_back(end);
    return texts;
}

// A cycle control with the router and a probe receiving everything it sends.
class Cycle : public SimulatedBoard
{
protected:
    void SetUp() override
    {
        SimulatedBoard::SetUp();
        m_harness.reset(new RouterHarness());
        m_probe = &m_harness->Adopt(new MeasurementProbe());
        ASSERT_TRUE(m_probe->WaitUntilRegistered());
        // The cycle sends in the engine's name, which the router must know.
        m_harness->RegisterForAllCommands(m_harness->AddProbe("MeasurementEngine"));
        m_control.reset(new MeasurementControl());
    }

    void TearDown() override
    {
        ResumeDelays();
        m_control.reset();
        m_harness.reset();
        SimulatedBoard::TearDown();
    }

    // The cycle thread sends its result just before it ends; a start is refused until it has.
    bool WaitUntilCycleEnded()
    {
        return WaitUntil([this] { return !m_control->IsRunning(); }, seconds(5));
    }

    std::unique_ptr<RouterHarness> m_harness;
    MeasurementProbe* m_probe = nullptr;
    std::unique_ptr<MeasurementControl> m_control;
};

TEST_F(Cycle, TwoCyclesGiveTheKnownResultAndCarryTheLEDDuty)
{
    ASSERT_TRUE(LoadConfiguration());
    ASSERT_TRUE(m_control->StartMeasurement());
    ASSERT_TRUE(m_probe->WaitForResults(1, seconds(60)));
    ASSERT_TRUE(m_probe->WaitForStatus(
        "End of Measurement Cycle: LED DutyCycle = 49.975000%% and LED Adjust Time = 300ms", seconds(10)));
    ASSERT_TRUE(WaitUntilCycleEnded());
    ASSERT_TRUE(m_control->StartMeasurement());
    ASSERT_TRUE(m_probe->WaitForResults(2, seconds(60)));
    ASSERT_TRUE(m_probe->WaitForStatus(
        "End of Measurement Cycle: LED DutyCycle = 49.975000%% and LED Adjust Time = 300ms", seconds(10), 2));

    // The texts of both cycles in order; the LED starts the second cycle inside the band.
    std::vector<std::string> expected =
        CycleTexts("LED Adjustment Results: LED DutyCycle = 50.000000%% and LED Adjust Time = 300ms",
                   "End of Measurement Cycle: LED DutyCycle = 49.975000%% and LED Adjust Time = 300ms");
    const std::vector<std::string> second =
        CycleTexts("LED Adjustment Results: LED DutyCycle = 49.975000%% and LED Adjust Time = 300ms",
                   "End of Measurement Cycle: LED DutyCycle = 49.975000%% and LED Adjust Time = 300ms");
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(expected, m_probe->StatusTexts());

    const std::vector<MeasurementResults> results = m_probe->Results();
    ASSERT_EQ(2U, results.size());
    struct Expected
    {
        double reference, sample;
    };
    const Expected values[] = {{2001000, 1001000}, {2000000, 1000500}};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(static_cast<int>(i) + 1, results[i].GetIndex());
        EXPECT_DOUBLE_EQ(1000.0, results[i].GetDarkCount()) << i;
        EXPECT_DOUBLE_EQ(values[i].reference, results[i].GetReferenceCount()) << i;
        EXPECT_DOUBLE_EQ(values[i].sample, results[i].GetSampleCount()) << i;
        EXPECT_EQ("0.500000", Fixed(results[i].GetTransmittance())) << i;
        EXPECT_EQ("0.301030", Fixed(results[i].GetAbsorbance())) << i;
        EXPECT_EQ("516.211710", Fixed(results[i].GetChlorine())) << i;
    }
    EXPECT_LT(results[0].GetTime(), results[1].GetTime());
    EXPECT_EQ(2, m_control->GetCycleCount());
    EXPECT_DOUBLE_EQ(49.975, m_control->GetEmitterDefaultDutyCycle());

    // Step rows for every detector step, each with its readings: dark, LED adjustment, reference, sample.
    const std::vector<MeasurementProbe::StepRecord> steps = m_probe->Steps();
    ASSERT_EQ(8U, steps.size());
    const int indices[] = {1, 6, 7, 16};
    for (size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ(indices[i % 4], steps[i].stepIndex);
        EXPECT_FALSE(steps[i].values.empty()) << steps[i].stepIndex;
    }
    EXPECT_EQ(std::vector<double>(steps[0].values.size(), 1000.0), steps[0].values);

    // Between cycles the controller holds no hardware.
    EXPECT_TRUE(WaitUntilCycleEnded());
    EXPECT_TRUE(Exported().empty());
}

TEST_F(Cycle, AbortAfterTheCurrentStepReleasesEveryLineAndChannel)
{
    std::vector<TestStep> steps = ShortCycle();
    steps[4].duration = 3000;  // flushing, with the LED, the valve and the stir bar on
    ASSERT_TRUE(LoadConfiguration(DefaultEngineItems(), steps));
    LogCapture log;
    ASSERT_TRUE(m_control->StartMeasurement());
    ASSERT_TRUE(m_probe->WaitForStatus("Executing Sample Flush & Delivery Step", seconds(30)));
    EXPECT_FALSE(m_control->StartMeasurement());  // refused while the cycle runs
    EXPECT_FALSE(m_control->PrimeSystem());
    EXPECT_EQ(1, log.Count("MeasurementControl::PrimeSystem  Unable to execute priming due to measurement already "
                           "running"));

    EXPECT_TRUE(m_control->StopMeasurement());
    EXPECT_FALSE(m_control->IsRunning());
    EXPECT_TRUE(Exported().empty());
    EXPECT_FALSE(Instrument().ValveOpen());
    EXPECT_FALSE(Instrument().StirBarRunning());
    EXPECT_FALSE(Instrument().PumpRunning());
    EXPECT_DOUBLE_EQ(0.0, Instrument().Light());

    ASSERT_TRUE(m_probe->WaitForStatus("Aborted Measurement Cycle", seconds(10)));
    const std::vector<std::string> texts = m_probe->StatusTexts();
    EXPECT_EQ("Executing Sample Flush & Delivery Step", texts[texts.size() - 2]);
    EXPECT_EQ(1, log.Count("MeasurementControl::Run  Unable to create and send the measurement request"));
    EXPECT_TRUE(m_probe->Results().empty());
    EXPECT_FALSE(m_control->StopMeasurement());

    // An aborted cycle uses up no index.
    ASSERT_TRUE(m_control->StartMeasurement());
    ASSERT_TRUE(m_probe->WaitForResults(1, seconds(60)));
    EXPECT_EQ(1, m_probe->Results()[0].GetIndex());
}

TEST_F(Cycle, AStopOfTheWaitsCutsTheStepShortAndAbandonsTheCycle)
{
    struct Case
    {
        const char* name;
        int step;                  // the step cut short
        const char* knobs;
        std::map<std::string, std::string> items;
        std::function<void(std::vector<TestStep>&)> steps;
        std::function<bool(InstrumentModel&)> underWay;  // the long wait has begun
    };
    const Case cases[] = {
        {"a long step stirring and reading", 4, "", {},
         [](std::vector<TestStep>& s) { s[4] = {30000, true, true, true, true}; },
         [](InstrumentModel& m) { return m.StirBarRunning() && m.ConversionsStarted() > 0; }},
        {"a home search whose sensor never changes", 0, "home_sensor_stuck = high\n", {},
         [](std::vector<TestStep>& s) { s[0].speed = 10; },  // 39 s to leave the flag
         [](InstrumentModel& m) { return m.PumpRunning(); }},
        {"a slow pump move", 0, "", {},
         [](std::vector<TestStep>& s) { s[0] = {30000, false, false, false, false, false, 90, 3}; },
         [](InstrumentModel& m) { return m.PumpRunning(); }},
        // A dead detector reads nothing, so the trials would go on to 100 %, 31 s each.
        {"the LED adjustment with a dead detector", 6, "spi_read_fault = error\n",
         {{"LEDSettleTime", "30000"}, {"LEDDutycycleAdjustStep", "0.5"}},
         [](std::vector<TestStep>& s) { s[6].duration = 1000; }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> items = DefaultEngineItems();
        for (const auto& item : c.items)
        {
            items[item.first] = item.second;
        }
        std::vector<TestStep> steps = ShortCycle();
        c.steps(steps);
        // The other steps take no time.
        for (int index = 0; index < kMeasurementStepCount; ++index)
        {
            steps[index].duration = index == c.step ? steps[index].duration : 0;
        }
        ASSERT_TRUE(LoadConfiguration(items, steps));
        WriteKnobs(c.knobs);
        m_control.reset(new MeasurementControl());
        const std::string executing = "Executing " + std::string(StepDescriptions[c.step].c_str()) + " Step";
        const std::vector<std::string> before = m_probe->StatusTexts();
        const size_t records = m_probe->Steps().size();
        LogCapture log;
        ASSERT_TRUE(m_control->StartMeasurement());
        ASSERT_TRUE(m_probe->WaitForStatus(executing, seconds(30), CountOf(before, executing) + 1));
        ASSERT_TRUE(WaitUntil([&] { return c.underWay == nullptr || c.underWay(Instrument()); }, seconds(10)));

        // As a reset does: the waits first, then the kill of the cycle.
        const auto stopped = std::chrono::steady_clock::now();
        StopDelays();
        ASSERT_TRUE(m_control->StopMeasurement());
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
        std::printf("%s: cut and joined in %.3f s\n", c.name, took);
        EXPECT_LT(took, 3.0);

        // Left as the step's own end and the cycle's release leave it.
        EXPECT_TRUE(Exported().empty());
        EXPECT_FALSE(Instrument().ValveOpen());
        EXPECT_FALSE(Instrument().StirBarRunning());
        EXPECT_FALSE(Instrument().PumpRunning());
        EXPECT_DOUBLE_EQ(0.0, Instrument().Light());

        // Abandoned as between two steps: the step that was cut reports nothing.
        const std::string aborted = "Aborted Measurement Cycle";
        ASSERT_TRUE(m_probe->WaitForStatus(aborted, seconds(10), CountOf(before, aborted) + 1));
        const std::vector<std::string> all = m_probe->StatusTexts();
        EXPECT_EQ((std::vector<std::string>{executing, aborted}), std::vector<std::string>(all.end() - 2, all.end()));
        const std::vector<MeasurementProbe::StepRecord> recorded = m_probe->Steps();
        for (size_t i = records; i < recorded.size(); ++i)
        {
            EXPECT_LT(recorded[i].stepIndex, c.step);
        }
        EXPECT_TRUE(m_probe->Results().empty());
        EXPECT_EQ(0, m_control->GetCycleCount());
        EXPECT_EQ(0, log.CountContaining("FindHomePosition"));
        EXPECT_EQ(0, log.CountContaining("in step " + std::to_string(c.step) + " ("));
        ResumeDelays();
    }
}

// The section without step 18 "SanityCheck".
std::string SectionWithoutSanityCheck()
{
    std::string section = EngineSection(DefaultEngineItems(), ShortCycle());
    const std::string sanity = "<MEASUREMENT_STEP>\n" + Item("Step", "SanityCheck");
    const size_t start = section.find(sanity);
    section.erase(start, section.find("</MEASUREMENT_STEP>", start) + 19 - start);
    return section;
}

TEST_F(Cycle, AMissingStepRefusesEveryCycleBeforeItsFirstStep)
{
    ASSERT_TRUE(LoadConfiguration(SectionWithoutSanityCheck()));
    LogCapture log;
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        ASSERT_TRUE(m_control->StartMeasurement());
        ASSERT_TRUE(WaitUntil([this] { return !m_control->IsRunning(); }, seconds(30)));
    }
    EXPECT_EQ(2, log.Count("StepDefinition::Build  Step 18 \"SanityCheck\" has no MEASUREMENT_STEP in \"" +
                           m_root / "/configuration.xml" + "\""));
    EXPECT_EQ(2, log.Count("MeasurementControl::Run  Unable to initialize thread"));
    EXPECT_TRUE(m_probe->StatusTexts().empty());
    EXPECT_TRUE(m_probe->Results().empty());
    EXPECT_TRUE(Exported().empty());
}

TEST_F(Cycle, ABadConfigurationIsRefusedBeforeAnyStep)
{
    struct Case
    {
        const char* name;
        const char* key;
        const char* value;  // null: the key is left out
        const char* logged;
    };
    const Case cases[] = {
        {"missing key", "LEDSettleTime", nullptr, "Missing configuration item \"LEDSettleTime\" in section "},
        {"adjust step 0", "LEDDutycycleAdjustStep", "0",
         "Invalid configuration item \"LEDDutycycleAdjustStep\" in section "},
        {"home speed 0", "FindHomeSpeed", "0", "Invalid configuration item \"FindHomeSpeed\" in section "},
        // The dark step of the short cycle reads at most 4 times in its 800 ms.
        {"rejects that leave no dark reading", "DarkHighRejectNum", "4",
         " DarkHighRejectNum 4 and DarkLowRejectNum 0 leave no reading of step 1 \"DarkCountMeasurement\", which "
         "takes at most 4 in 800 ms, in "},
    };
    for (const Case& c : cases)
    {
        std::map<std::string, std::string> items = DefaultEngineItems();
        if (c.value == nullptr)
        {
            items.erase(c.key);
        }
        else
        {
            items[c.key] = c.value;
        }
        ASSERT_TRUE(LoadConfiguration(items, ShortCycle())) << c.name;
        LogCapture log;
        MeasurementControl control;
        ASSERT_TRUE(control.StartMeasurement()) << c.name;
        // The thread ends by itself; a stop then finds nothing running or joins the ending thread.
        EXPECT_TRUE(WaitUntil([&control] { return !control.IsRunning(); }, seconds(10))) << c.name;
        EXPECT_EQ(1, log.CountContaining(std::string("MeasurementControl::ReadConfiguration ") + c.logged)) << c.name;
        EXPECT_EQ(1, log.Count("MeasurementControl::Run  Unable to initialize thread")) << c.name;
        EXPECT_FALSE(control.PrimeSystem()) << c.name;
        EXPECT_EQ(0, log.CountContaining("MeasurementStepController")) << c.name;
    }
    EXPECT_TRUE(m_probe->StatusTexts().empty());
    EXPECT_EQ(0.0, Instrument().PumpAngle());
}

TEST_F(Cycle, AFailedPrimeReadsTheConfigurationAgainWithoutItsOldSteps)
{
    ASSERT_TRUE(LoadConfiguration());
    WriteKnobs("home_sensor_stuck = high\n");
    LogCapture log;
    EXPECT_FALSE(m_control->PrimeSystem());
    // Primed two revolutions, then the home search turned on without finding the flag.
    EXPECT_GT(Instrument().PumpAngle(), 700.0);
    EXPECT_EQ(1, log.Count("ReAgentDeliveryProcessing::FindHomePosition Unable to find Home position"));
    EXPECT_TRUE(Exported().empty());

    // The next cycle reads the new configuration, which lacks step 18: no old record may fill the gap.
    ASSERT_TRUE(LoadConfiguration(SectionWithoutSanityCheck()));
    WriteKnobs("");
    ASSERT_TRUE(m_control->StartMeasurement());
    ASSERT_TRUE(WaitUntil([this] { return !m_control->IsRunning(); }, seconds(30)));
    EXPECT_TRUE(m_probe->Results().empty());
    EXPECT_TRUE(m_probe->StatusTexts().empty());
    EXPECT_EQ(1, log.Count("MeasurementControl::Run  Unable to initialize thread"));
}

TEST_F(Cycle, PrimingTurnsThePumpWithTheValveOpenThenHomesIt)
{
    // The moves and the home search run on the instrument's time, however late the machine runs them.
    m_root.HoldTime();
    ASSERT_TRUE(LoadConfiguration());
    LogCapture log;
    ASSERT_TRUE(m_control->PrimeSystem());
    // 720 degrees in 2000 ms at 1600 Hz with the valve open, the valve closed before the home search.
    const std::vector<std::string> events = Instrument().JournalEvents();
    auto first = [&](const std::string& part, size_t from) {
        for (size_t i = from; i < events.size(); ++i)
        {
            if (events[i].find(part) != std::string::npos)
            {
                return i;
            }
        }
        return events.size();
    };
    const size_t moveStart = first("pwm 1 period 625000", 0);
    const size_t valveOpen = first("valve open", 0);
    const size_t valveClosed = first("pwm 3 enable 0", moveStart);
    const size_t homeStart = first("pwm 1 period 625000", moveStart + 1);
    EXPECT_LT(valveOpen, moveStart);
    EXPECT_LT(moveStart, valveClosed);
    EXPECT_LT(valveClosed, homeStart);
    EXPECT_LT(homeStart, events.size());
    EXPECT_FALSE(Instrument().PumpRunning());
    EXPECT_GT(Instrument().PumpAngle(), 720.0);
    EXPECT_TRUE(Exported().empty());
    EXPECT_EQ(0, log.CountContaining("Unable"));

    // No revolutions: the move is refused.
    m_control->GetStepController().SetPrimeCycleCount(0);
    EXPECT_FALSE(m_control->GetStepController().PrimeReagentLine());
    EXPECT_TRUE(Exported().empty());
}

TEST_F(Cycle, ADeviceThatCannotBeSetUpEndsTheCycleAtTheFirstStepThatNeedsIt)
{
    // Set-up stops at the first system that fails; the ones after it stay unbuilt.
    const std::string emitter = "MeasurementStepController::InitializeEmitterSystem  ";
    const std::string refused = "MeasurementStepController::ExecuteStep  Unable to execute step ";
    const struct
    {
        const char* name;
        int channel;  // the emitter's, in place of the configured one
        const char* knobs;
        std::string setUpFailure;
        std::string stepFailure;
        size_t stepsRun;
    } cases[] = {
        {"emitter on a channel the chip lacks", 5, "", emitter + "Unable to create LED emitter System",
         refused + "0 \"HomePosition\": its LED emitter is not set up", 0},
        {"emitter channel not set", -1, "", emitter + "initial values not set",
         refused + "0 \"HomePosition\": its LED emitter is not set up", 0},
        {"no converter node", 0, "missing = /dev/spidev32765.1\n",
         "MeasurementStepController::InitializeDetectorSystem  Unable to create detector System",
         refused + "0 \"HomePosition\": its LED emitter is not set up", 0},
        // The steps before the first that stirs need no stir bar and run.
        {"stir bar line held elsewhere", 0, "claimed_lines = PB15\n",
         "MeasurementStepController::InitializeStirBarSystem  Unable to create stirbar motor",
         refused + "4 \"SampleFlushDelivery\": its stir bar is not set up", 4},
    };
    // Short steps before the stirring one: no home search, one dark reading.
    std::vector<TestStep> steps = ShortCycle();
    steps[0] = TestStep();
    steps[1].duration = 200;
    ASSERT_TRUE(LoadConfiguration(DefaultEngineItems(), steps));
    ASSERT_TRUE(m_control->ReadConfiguration());
    size_t statusTexts = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteKnobs(c.knobs);
        ASSERT_TRUE(m_control->ApplyConfiguration());
        m_control->GetStepController().SetEmitterChannel(c.channel);
        LogCapture log;
        EXPECT_FALSE(m_control->PerformMeasurement());
        EXPECT_EQ(1, log.Count(c.setUpFailure));
        EXPECT_EQ(1, log.Count(c.stepFailure));
        EXPECT_EQ(1, log.CountContaining("Unable to execute step"));

        statusTexts += c.stepsRun + 1;
        ASSERT_TRUE(WaitUntil([&] { return m_probe->StatusTexts().size() >= statusTexts; }, seconds(10)));
        const std::vector<std::string> texts = m_probe->StatusTexts();
        ASSERT_EQ(statusTexts, texts.size());
        EXPECT_EQ("Waiting for Next Measurement Initiation", texts.back());
        if (c.stepsRun > 0)
        {
            EXPECT_EQ("Executing " + std::string(StepDescriptions[c.stepsRun - 1].c_str()) + " Step",
                      texts[texts.size() - 2]);
        }
        // The steps that ran drove their devices: the dark step read the detector.
        for (const MeasurementProbe::StepRecord& record : m_probe->Steps())
        {
            EXPECT_FALSE(record.values.empty()) << record.stepIndex;
        }
        EXPECT_TRUE(m_probe->Results().empty());
        EXPECT_EQ(0, m_control->GetCycleCount());
        EXPECT_TRUE(Exported().empty());
        EXPECT_DOUBLE_EQ(0.0, Instrument().Light());
    }
    EXPECT_EQ(1U, m_probe->Steps().size());
}

TEST_F(Cycle, ADeadDetectorGivesNoReadingsAndSaysSoOncePerStep)
{
    struct Case
    {
        const char* knobs;
        const char* text;       // logged once for each step in steps, followed by the step's index
        std::vector<int> steps;
        bool readings;          // whether the steps still have readings (all 0)
    };
    const Case cases[] = {
        {"spi_read_fault = short\n", "No detector reading in step ", {1, 6, 7, 16}, false},
        {"spi_read_fault = error\n", "No detector reading in step ", {1, 6, 7, 16}, false},
        // The dark step has the LED off: 0 there is no sign of a fault.
        {"converter_stuck = yes\n", "detector readings of step ", {6, 7, 16}, true},
    };
    std::map<std::string, std::string> items = DefaultEngineItems();
    items["LEDDutycycleAdjustStep"] = "60";  // a dark detector drives the LED to 100 % in two trials
    ASSERT_TRUE(LoadConfiguration(items, ShortCycle()));
    size_t results = 0;
    size_t stepRecords = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.knobs);
        WriteKnobs(c.knobs);
        LogCapture log;
        ASSERT_TRUE(m_control->StartMeasurement());
        // The cycle and its result go on as they were.
        ASSERT_TRUE(m_probe->WaitForResults(++results, seconds(60)));
        m_control->StopMeasurement();
        EXPECT_EQ(static_cast<int>(c.steps.size()), log.CountContaining("DetectorProcessing::ReportDeadDetector"));
        for (int step : c.steps)
        {
            const std::string part = c.text + std::to_string(step) + " (";
            EXPECT_EQ(1, log.CountContaining(part)) << part;
        }
        const std::vector<MeasurementProbe::StepRecord> steps = m_probe->Steps();
        ASSERT_EQ(stepRecords + 4, steps.size());
        for (size_t i = stepRecords; i < steps.size(); ++i)
        {
            EXPECT_EQ(c.readings, !steps[i].values.empty()) << steps[i].stepIndex;
            for (double value : steps[i].values)
            {
                EXPECT_DOUBLE_EQ(0.0, value) << steps[i].stepIndex;
            }
        }
        stepRecords = steps.size();
    }
}

TEST_F(Cycle, EveryDeviceThatAKilledRunLeftExportedIsTakenOverAndAStepDrivesIt)
{
    ASSERT_TRUE(LoadConfiguration());
    ASSERT_TRUE(m_control->ReadConfiguration());
    ASSERT_TRUE(m_control->ApplyConfiguration());
    // A run killed in the middle of a step: the pump turning (driver enabled, current level 7), the
    // home sensor armed, the stir bar's driver enabled, every channel running, the valve open.
    const struct
    {
        Board::Line line;
        const char* direction;
    } lines[] = {
        {Board::kPumpEnable, "low"},           {Board::kPumpDirection, "low"},
        {Board::kPumpCurrentLimit[0], "high"}, {Board::kPumpCurrentLimit[1], "high"},
        {Board::kPumpCurrentLimit[2], "high"}, {Board::kStirBarEnable, "low"},
        {Board::kHomeSensor, "in"},
    };
    for (const auto& left : lines)
    {
        const std::string folder = "/sys/class/gpio/pio" + std::string(1, static_cast<char>('A' + left.line.port)) +
                                   std::to_string(left.line.pin);
        ASSERT_EQ(SysfsFile::Done, SysfsFile::Write("/sys/class/gpio/export", std::to_string(left.line.Number())));
        ASSERT_EQ(SysfsFile::Done, SysfsFile::Write(folder + "/direction", left.direction));
    }
    ASSERT_EQ(SysfsFile::Done, SysfsFile::Write("/sys/class/gpio/pioB18/edge", "both"));
    for (const char* channel : {"0", "1", "2", "3"})
    {
        const std::string folder = std::string("/sys/class/pwm/pwmchip0/pwm") + channel;
        ASSERT_EQ(SysfsFile::Done, SysfsFile::Write("/sys/class/pwm/pwmchip0/export", channel));
        ASSERT_EQ(SysfsFile::Done, SysfsFile::Write(folder + "/period", "625000"));
        ASSERT_EQ(SysfsFile::Done, SysfsFile::Write(folder + "/duty_cycle", "312500"));
        ASSERT_EQ(SysfsFile::Done, SysfsFile::Write(folder + "/enable", "1"));
    }
    ASSERT_TRUE(Instrument().PumpRunning());
    ASSERT_TRUE(Instrument().ValveOpen());

    MeasurementStepController& controller = m_control->GetStepController();
    LogCapture log;
    EXPECT_TRUE(controller.InitializeAllSystems());
    // Nothing the dead run left runs on before its new owner drives it.
    EXPECT_FALSE(Instrument().PumpRunning());
    EXPECT_FALSE(Instrument().ValveOpen());
    EXPECT_FALSE(Instrument().StirBarRunning());

    // The home search with every other device of a step: the LED lit, the valve open, the stir bar turning
    // and the detector read.
    MeasurementStep step;
    step.SetStepIndex(0);
    step.SetDuration(1200);
    step.SetLEDOn(true);
    step.SetStirringOn(true);
    step.SetSampleValveOn(true);
    step.SetADCMonitorOn(true);
    step.SetFindStartPosition(true);
    step.SetMotorAngle(360.0F);
    step.SetMotorSpeed(360);
    const size_t stirStarts = CountEvents("stirbar running");
    EXPECT_TRUE(controller.ExecuteStep(&step));
    EXPECT_EQ(0, log.CountContaining("Unable"));
    EXPECT_EQ(0, log.CountContaining("not set up"));
    EXPECT_GT(Instrument().PumpAngle(), 200.0) << "homed past the flag";
    EXPECT_EQ(1, Instrument().HomeSensorLevel());
    EXPECT_TRUE(Instrument().ValveOpen());
    EXPECT_GT(Instrument().Light(), 0.0);
    EXPECT_GT(CountEvents("stirbar running"), stirStarts);
    EXPECT_FALSE(controller.GetDetectorReadings().empty());
    controller.DestroyAllSystems();
    EXPECT_TRUE(Exported().empty());
}

TEST_F(Cycle, StepsWithoutTheirDeviceSystemsAreRefused)
{
    // A controller whose systems were never built refuses every step that needs a device, and touches none.
    MeasurementStepController controller;
    controller.SetDutyCycle(30.0);
    MeasurementStep step;
    step.SetADCMonitorOn(true);
    step.SetLEDOn(true);
    LogCapture log;
    for (int index : {1, 6, 7, 16, 3})
    {
        step.SetStepIndex(index);
        EXPECT_FALSE(controller.ExecuteStep(&step)) << index;
    }
    EXPECT_EQ(5, log.CountContaining("its detector is not set up"));
    EXPECT_FALSE(controller.ExecuteStep(nullptr));
    // An LED adjustment that does not measure needs no device.
    step.SetStepIndex(kLEDAdjustmentStepIndex);
    step.SetADCMonitorOn(false);
    EXPECT_TRUE(controller.ExecuteStep(&step));
    EXPECT_EQ(0, controller.GetLEDAdjustTime());
    EXPECT_DOUBLE_EQ(0.0, controller.GetDarkMean());
    EXPECT_DOUBLE_EQ(0.0, controller.GetReferenceMean());
    EXPECT_DOUBLE_EQ(0.0, controller.GetSampleMean());
    EXPECT_TRUE(controller.GetDetectorReadings().empty());
    EXPECT_TRUE(m_probe->WaitForStatus("LED Adjustment Results: LED DutyCycle = 30.000000%% and LED Adjust Time = 0ms",
                                       seconds(10)));
    EXPECT_EQ(std::vector<std::string>({"Executing LED Adjustment Step",
                                        "LED Adjustment Results: LED DutyCycle = 30.000000%% and LED Adjust Time = "
                                        "0ms"}),
              m_probe->StatusTexts());
    EXPECT_TRUE(Exported().empty());
}

// Starts and stops from two threads at once, as the engine's thread and a resetting thread do.
TEST_F(Cycle, StartAndStopFromTwoThreadsJoinEachCycleOnce)
{
    std::vector<TestStep> steps(kMeasurementStepCount);
    for (TestStep& step : steps)
    {
        step.duration = 20;
    }
    ASSERT_TRUE(LoadConfiguration(DefaultEngineItems(), steps));
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    std::thread starter([&] {
        for (int i = 0; i < 40; ++i)
        {
            started += m_control->StartMeasurement() ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::thread stopper([&] {
        for (int i = 0; i < 40; ++i)
        {
            stopped += m_control->StopMeasurement() ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
        }
    });
    starter.join();
    stopper.join();
    m_control->StopMeasurement();
    EXPECT_FALSE(m_control->IsRunning());
    EXPECT_GT(started.load(), 0);
    EXPECT_LE(stopped.load(), started.load());
    EXPECT_TRUE(Exported().empty());
}
}  // namespace
