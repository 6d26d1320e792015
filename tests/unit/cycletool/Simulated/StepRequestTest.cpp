#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "Drivers/PWM.h"
#include "Drivers/SPI.h"
#include "Platform/BoardWiring.h"
#include "cycletool/MeasurementCycle.h"
#include "cycletool/Simulated/CycleToolFixture.h"
#include "cycletool/StateTable.h"

namespace
{
using Clock = std::chrono::steady_clock;

class CycleToolSteps : public CycleToolFixture
{
protected:
    struct Outcome
    {
        std::vector<bool> flags;
        std::vector<std::string> traces;  // the cycle's trace lines, sorted
        std::vector<std::string> rows;    // the rows the state added to the day file
        std::vector<std::string> events;  // the instrument's journal during the state
        unsigned durationMs;
        double seconds;
    };

    // Runs state step of the table on the cycle.
    Outcome RunState(MeasurementCycle& cycle, int step)
    {
        StateTable table;
        while (table.GetStep() != step)
        {
            table.Next();
        }
        const size_t rowsBefore = Lines(DayFile()).size();
        bool flags[MeasurementCycle::StepFlags] = {};
        Console console;
        const size_t mark = Journal().size();
        const Clock::time_point start = Clock::now();
        cycle.doStepRequest(table.GetMotorAngle(), table.GetMotorSpeed(), table.GetFindStartPosition(),
                            table.GetDuration(), table.GetLEDOn(), table.GetStirringOn(), table.GetSRDV(),
                            table.GetADCMonitorOn(), table.GetSampleValveOn(), table.GetDescription(), flags,
                            MeasurementCycle::StepFlags);
        Outcome outcome;
        outcome.seconds = SecondsSince(start);
        outcome.durationMs = table.GetDuration();
        outcome.flags.assign(flags, flags + MeasurementCycle::StepFlags);
        outcome.traces = LinesStartingWith(console.Out(), "MeasurementCycle");
        std::sort(outcome.traces.begin(), outcome.traces.end());
        const std::vector<std::string> rows = Lines(DayFile());
        outcome.rows.assign(rows.begin() + static_cast<long>(std::min(rowsBefore, rows.size())), rows.end());
        outcome.events = JournalSince(mark);
        return outcome;
    }

    static std::vector<std::string> Traces(int elements, const char* valve)
    {
        std::vector<std::string> traces = {"MeasurementCycle, 451, Elements: " + std::to_string(elements), valve};
        std::sort(traces.begin(), traces.end());
        return traces;
    }

    // The detector's count in a state: the state before's until the state's own change (its journal event;
    // none where nothing the detector sees changes), then the state's own.
    struct Counts
    {
        long before;
        const char* change;
        long own;
    };

    // Each row: time, the reading 8 wide, the description, two empty fields. A state of a second reads
    // about 250, 500, 750 and 1000 ms in: four rows, one for 0 ms. A reading slowed by a loaded machine can
    // leave fewer, never more, and the state then still lasts until less than 100 ms of it remain. Each
    // row holds the converter's reply that the journal shows in its place among the state's events: a
    // device thread that a loaded machine starts late leaves the first replies with the state before's
    // count.
    static void ExpectRows(const Outcome& state, size_t most, const Counts& counts, const std::string& description)
    {
        SCOPED_TRACE(description);
        bool changed = counts.change == nullptr;
        std::vector<std::string> replies;
        std::vector<std::string> expectedReplies;
        std::vector<std::string> expectedTails;
        for (const std::string& event : state.events)
        {
            changed = changed || event == counts.change;
            if (event.compare(0, 10, "spi reply ") == 0)
            {
                const long count = changed ? counts.own : counts.before;
                replies.push_back(event);
                expectedReplies.push_back("spi reply " + std::to_string(count));
                char reading[16];
                std::snprintf(reading, sizeof(reading), "%8ld", count);
                expectedTails.push_back("," + std::string(reading) + "," + description + ",,");
            }
        }
        EXPECT_TRUE(changed) << counts.change;
        EXPECT_EQ(expectedReplies, replies);
        // ",<reading>,<description>,,"
        const size_t tailSize = 12 + description.size();
        std::vector<std::string> tails;
        for (const std::string& row : state.rows)
        {
            tails.push_back(row.substr(row.size() - std::min(row.size(), tailSize)));
        }
        EXPECT_EQ(expectedTails, tails);
        EXPECT_GE(state.rows.size(), 1u);
        EXPECT_LE(state.rows.size(), most);
        // Each reading waits 250 ms for its conversion.
        EXPECT_GE(state.seconds, std::max(0.25 * static_cast<double>(state.rows.size()),
                                          (static_cast<double>(state.durationMs) - 100.0) / 1000.0));
    }

    const std::vector<bool> kAllDone = std::vector<bool>(MeasurementCycle::StepFlags, true);
};

TEST_F(CycleToolSteps, StatesOfAPass)
{
    InsertCard();
    MeasurementCycle cycle;
    ASSERT_TRUE(cycle.init());
    ASSERT_TRUE(cycle.doPrime());

    // Detector readings only, the LED of the set-up off; the first rows mount the card.
    Outcome state = RunState(cycle, 1);
    EXPECT_EQ(kAllDone, state.flags);
    EXPECT_EQ(Traces(2, "MeasurementCycle, 1096, success: 1"), state.traces);
    ExpectRows(state, 4, {1201000, "pwm 0 enable 0", 1000}, "Verify Flag (Home Poisition)");
    EXPECT_TRUE(DataLog::is_sd_card_mounted());
    EXPECT_EQ(0.0, Model().Light());

    state = RunState(cycle, 2);
    EXPECT_EQ(kAllDone, state.flags);
    EXPECT_EQ(1000.0f, cycle.getDarkAverage());

    // The LED on, the valve open (a blank cell), the stir bar turning.
    const size_t mark = Journal().size();
    state = RunState(cycle, 3);
    EXPECT_EQ(kAllDone, state.flags);
    EXPECT_EQ(Traces(2, "MeasurementCycle, 1091, success: 1"), state.traces);
    ExpectRows(state, 4, {1000, "pwm 0 enable 1", 1201000}, "Verify Flag (No Light)");
    EXPECT_TRUE(Model().ValveOpen());
    EXPECT_FALSE(JournalMatching("stirbar running", mark).empty());
    EXPECT_FALSE(Model().StirBarRunning());

    // 0 ms: one reading; its description keeps no mean.
    state = RunState(cycle, 8);
    EXPECT_EQ(kAllDone, state.flags);
    ExpectRows(state, 1, {1201000, nullptr, 1201000}, "Optional Mitigation");
    EXPECT_FALSE(Model().ValveOpen());

    // Homing at 200 degrees per second with the valve closed: the cell holds reacted sample. Homing polls
    // the sensor's level, and the flag passes it in 100 ms, less than a loaded machine may keep the
    // polling thread from a processor: when no read saw the flag, homing fails, as it must.
    const int homeSensor = Board::kHomeSensor.Number();
    const uint64_t flagReads = Model().ValueReads(homeSensor, 0);
    state = RunState(cycle, 11);
    std::vector<bool> done = kAllDone;
    done[MeasurementCycle::ReagentPumpFlag] = Model().ValueReads(homeSensor, 0) > flagReads;
    EXPECT_EQ(done, state.flags);
    EXPECT_EQ(Traces(3, "MeasurementCycle, 1096, success: 1"), state.traces);
    ExpectRows(state, 4, {1201000, "cell sample", 601000}, "Reagent Addition");
    const std::vector<std::string> periods = JournalMatching("pwm 1 period", mark);
    EXPECT_NE(periods.end(), std::find(periods.begin(), periods.end(), "pwm 1 period 1125000"));
    EXPECT_FALSE(Model().PumpRunning());

    EXPECT_EQ(1000.0f, cycle.getDarkAverage());
    EXPECT_EQ(0.0f, cycle.getReferenceAverage());
    EXPECT_EQ(0.0f, cycle.getSampleAverage());
}

TEST_F(CycleToolSteps, DetectorReadings)
{
    // A reading every 250 ms of the instrument's time, for as long as more than 100 ms of the state remain.
    const struct
    {
        const char* name;
        const char* knobs;
        unsigned durationMs;
        bool card;
        bool status;
        size_t readings;
        size_t rows;
        bool unopenable = false;  // the card is present, its day file cannot be made
    } cases[] = {
        {"one reading for 0 ms", "", 0, true, true, 1, 1},
        {"a second", "", 1000, true, true, 4, 4},
        {"a little more than three readings", "", 849, true, true, 3, 3},
        {"room for a fourth", "", 850, true, true, 4, 4},
        // Nothing to wait for without a card: the state ends with its reading.
        {"no card", "", 0, false, true, 1, 0},
        // A present card is tried again after each further reading for a second, then the rows are dropped.
        {"day file cannot be made", "", 0, true, true, 4, 0, true},
        {"no converter", "missing = /dev/spidev32765.1\n", 0, true, false, 0, 0},
        // Its set-up failed, but its descriptor is open.
        {"converter not set up", "spi_fail = wr_mode\n", 0, true, false, 0, 0},
        {"failed read", "spi_read_fault = error\n", 0, true, false, 0, 0},
        {"short read", "spi_read_fault = short\n", 0, true, false, 0, 0},
        // Every read answered with the command: the state measured nothing.
        {"silent converter", "converter_stuck = yes\n", 0, true, false, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart(c.knobs);
        HoldTime();
        PullCard();
        SetMountTable("");
        std::filesystem::remove_all(m_root / "/mnt/sd-card");
        if (c.card)
        {
            InsertCard();
        }
        if (c.unopenable)
        {
            TempRoot::WriteText(m_root / "/mnt/sd-card", "not a folder");
        }
        std::vector<float> readings;
        bool status;
        {
            Console console;
            SPI converter;
            StepThreadData data;
            data.m_description = "Dark Count Measurement";
            data.m_durationMs = c.durationMs;
            data.m_readings = &readings;
            data.m_detectorSpi = &converter;
            status = doADCMonitorThread(&data);
        }
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(std::vector<float>(c.readings, 1000.0f), readings);
        EXPECT_EQ(c.rows, Lines(DayFile()).size());
    }
}

TEST_F(CycleToolSteps, AConverterWithoutNewDataGivesThePreviousReading)
{
    InsertCard();
    SPI converter;
    float value = 0.0f;
    ASSERT_TRUE(readADCValue(&converter, value));
    EXPECT_EQ(1000.0f, value);
    PWM led(0, 1000.0f, 30.0f);
    WriteKnobs("converter_stuck = yes\n");
    ASSERT_TRUE(readADCValue(&converter, value));
    EXPECT_EQ(1000.0f, value);
    WriteKnobs("");
    ASSERT_TRUE(readADCValue(&converter, value));
    EXPECT_EQ(1201000.0f, value);
}

TEST_F(CycleToolSteps, PumpTurnsForwardByTheStep)
{
    HoldTime();
    std::unique_ptr<StepperDriverMotor> pump = MakePump();
    StepThreadData data;
    data.m_reagentPump = pump.get();
    data.m_motorSpeed = 360;
    data.m_durationMs = 5000;
    data.m_findStartPosition = true;
    data.m_motorAngle = 360.0f;
    ASSERT_TRUE(HomeWithTimeHeld([&data] { return doReagentDeliveryThread(&data); }));
    data.m_findStartPosition = false;
    data.m_motorAngle = 300.0f;
    ASSERT_TRUE(doReagentDeliveryThread(&data));
    const double before = Model().PumpAngle();
    const size_t mark = Journal().size();
    // From 300 to 90: 150 degrees forward, in the 250 ms worked out for 90; in the 417 ms worked out for
    // 150 it would turn 250.
    data.m_motorAngle = 90.0f;
    ASSERT_TRUE(doReagentDeliveryThread(&data));
    EXPECT_NEAR(150.0, Model().PumpAngle() - before, 0.001);
    EXPECT_EQ(std::vector<std::string>({"pwm 1 period 375000"}), JournalMatching("pwm 1 period", mark));

    // Nothing to turn, or no time to turn it in.
    data.m_motorSpeed = 0;
    EXPECT_FALSE(doReagentDeliveryThread(&data));
    data.m_motorSpeed = 360;
    data.m_motorAngle = 0.5f;
    EXPECT_FALSE(doReagentDeliveryThread(&data));
    data.m_reagentPump = nullptr;
    EXPECT_FALSE(doReagentDeliveryThread(&data));
}

TEST_F(CycleToolSteps, ThreadsWithoutTheirDevice)
{
    StepThreadData data;
    data.m_durationMs = 100;
    data.m_stirringOn = true;
    Console console;
    EXPECT_FALSE(doLEDThread(&data));
    EXPECT_TRUE(doStirringThread(&data));
    EXPECT_FALSE(doSampleValveThread(&data));
    data.m_sampleValveOn = true;
    EXPECT_FALSE(doSampleValveThread(&data));
    EXPECT_FALSE(doADCMonitorThread(&data));
    EXPECT_EQ("MeasurementCycle, 1096, success: 0\nMeasurementCycle, 1091, success: 0\n", console.Out());
}
}  // namespace
