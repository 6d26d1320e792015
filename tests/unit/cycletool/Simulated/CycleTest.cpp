#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "Drivers/Delay.h"
#include "Drivers/StepperDriverMotor.h"
#include "Platform/BoardWiring.h"
#include "cycletool/MeasurementCycle.h"
#include "cycletool/Simulated/CycleToolFixture.h"

namespace
{
using Clock = std::chrono::steady_clock;

const int kPA2 = 2;
const int kPA3 = 3;

class CycleToolCycle : public CycleToolFixture
{
protected:
    // Stopped, and braked: driver enabled (active low) at current level 0, holding the rotor.
    void ExpectBraked()
    {
        EXPECT_FALSE(Model().PumpRunning());
        EXPECT_FALSE(Model().Pwm(1).enabled);
        EXPECT_EQ(0, Model().PumpCurrentLimit());
        EXPECT_EQ(0, Model().PinLevel(kPA2));
    }
};

TEST_F(CycleToolCycle, PrimingOpensTheValveTurnsThePumpAndClosesTheValve)
{
    MeasurementCycle bare;
    EXPECT_EQ(0.0f, bare.getDarkAverage());
    EXPECT_EQ(0.0f, bare.getReferenceAverage());
    EXPECT_EQ(0.0f, bare.getSampleAverage());
    {
        const size_t mark = Journal().size();
        Console console;
        EXPECT_FALSE(bare.doPrime());
        EXPECT_EQ("MeasurementCycle, 162, NULL Pointer ERROR!\n", console.Out());
        EXPECT_TRUE(JournalSince(mark).empty());
    }

    HoldTime();
    MeasurementCycle cycle;
    ASSERT_TRUE(cycle.init());
    // The LED is lit from the set-up on; the pump's direction line is driven to 1.
    EXPECT_EQ(0.3, Model().Light());
    EXPECT_EQ(1, Model().PinLevel(kPA3));
    Console console;
    EXPECT_TRUE(cycle.doPrime());
    EXPECT_EQ("MeasurementCycle, 150, success: 1\nMeasurementCycle, 152, success: 1\nMeasurementCycle, 158, success: 1\n",
              console.Out());
    const std::vector<std::string> pump = JournalMatching("pwm 1 ");
    EXPECT_NE(pump.end(), std::find(pump.begin(), pump.end(), "pwm 1 period 625000"));
    EXPECT_NE(pump.end(), std::find(pump.begin(), pump.end(), "pwm 1 duty_cycle 312500"));
    // Two turns in two seconds, with the valve open all the while.
    std::vector<std::string> fluidics;
    for (const std::string& event : Journal())
    {
        if (event.compare(0, 5, "pump ") == 0 || event.compare(0, 6, "valve ") == 0)
        {
            fluidics.push_back(event);
        }
    }
    EXPECT_EQ(std::vector<std::string>({"valve open", "pump running 360.000 deg/s at 0.000 deg",
                                        "pump stopped at 720.000 deg", "valve closed"}),
              fluidics);
    EXPECT_FALSE(Model().ValveOpen());
    ExpectBraked();
}

TEST_F(CycleToolCycle, PrimingReportsEveryStepAndTheMovesResult)
{
    // The pump's channel cannot be driven: the move fails, the valve still opens and closes.
    Restart("missing = /sys/class/pwm/pwmchip0/pwm1\n");
    MeasurementCycle cycle;
    ASSERT_TRUE(cycle.init());
    Console console;
    EXPECT_FALSE(cycle.doPrime());
    EXPECT_EQ(std::vector<std::string>({"MeasurementCycle, 150, success: 1", "MeasurementCycle, 152, success: 1",
                                        "MeasurementCycle, 158, success: 1"}),
              LinesStartingWith(console.Out(), "MeasurementCycle"));
    EXPECT_FALSE(Model().ValveOpen());
    EXPECT_EQ(0.0, Model().PumpAngle());
}

TEST_F(CycleToolCycle, Homing)
{
    const int homeSensor = Board::kHomeSensor.Number();
    // The pump starts at 0 degrees; the flag lies at 180 to 200. A tick of the test turns it 3.6 degrees
    // at 360 degrees per second; a phase's clock may start a tick after the read that ended the phase
    // before, and the tick after homing's last read may still turn the pump.
    const struct
    {
        const char* name;
        unsigned speed;
        const char* knobs;
        bool homed;
        const char* period;
        double stoppedFrom, stoppedTo;  // where homing stopped the pump, degrees
        int reads = -1;                 // where homing ends before any timed poll: its reads of the sensor
        bool stopped = false;           // the program is stopping
    } cases[] = {
        // Off the flag, after the ten reads that settle it.
        {"360", 360, "", true, "pwm 1 period 625000", 200.0, 250.0},
        {"200", 200, "", true, "pwm 1 period 1125000", 200.0, 230.0},
        // Capped at 1600 Hz, and no time to leave the flag: the first timed poll on it fails, on the flag.
        {"400", 400, "", false, "pwm 1 period 625000", 180.0, 199.9},
        // Two seconds after its first timed poll.
        {"never reaches the flag", 360, "home_sensor_stuck = high\n", false, "pwm 1 period 625000", 720.0, 728.0},
        // Seen at the stop position by the first read.
        {"rests on the flag", 360, "home_sensor_stuck = low\n", false, "pwm 1 period 625000", 0.0, 3.7, 1},
        // Leaves the flag but never reads 1 ten times in a row: a second of settling.
        {"never settles", 360, "home_sensor_bounce = yes\n", false, "pwm 1 period 625000", 560.0, 572.0},
        // Homing waits in no driver wait, so it must see the stop itself, before it reads the sensor.
        {"stopped", 360, "home_sensor_stuck = high\n", false, "pwm 1 period 625000", 0.0, 0.0, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart(c.knobs);
        HoldTime();
        std::unique_ptr<StepperDriverMotor> pump = MakePump();
        if (c.stopped)
        {
            StopDelays();
        }
        EXPECT_EQ(c.homed, HomeWithTimeHeld([&] { return doFindStartPosition(pump.get(), c.speed); }));
        ResumeDelays();
        if (c.reads >= 0)
        {
            EXPECT_EQ(static_cast<uint64_t>(c.reads),
                      Model().ValueReads(homeSensor, 0) + Model().ValueReads(homeSensor, 1));
        }
        const std::vector<std::string> pwm = JournalMatching("pwm 1 period");
        EXPECT_NE(pwm.end(), std::find(pwm.begin(), pwm.end(), c.period));
        ExpectBraked();
        EXPECT_GE(Model().PumpAngle(), c.stoppedFrom);
        EXPECT_LE(Model().PumpAngle(), c.stoppedTo);
        if (c.homed)
        {
            EXPECT_EQ(1, Model().HomeSensorLevel());
        }
        // The motor and its channel are free again.
        EXPECT_TRUE(pump->MoveAngle(1.0f, 50.0f, 10, false));
    }
    EXPECT_FALSE(doFindStartPosition(nullptr, 360));
}

TEST_F(CycleToolCycle, HomingWithoutItsSensorLineEndsAtOnceWithoutTurningThePump)
{
    const struct
    {
        const char* name;
        const char* knobs;
    } cases[] = {
        {"line held by a kernel driver", "claimed_lines = PB18\n"},
        {"no GPIO folder", "missing = /sys/class/gpio\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart(c.knobs);
        std::unique_ptr<StepperDriverMotor> pump;
        {
            Console quiet;  // without a GPIO folder the pump has no lines either
            pump = MakePump();
        }
        const size_t mark = Journal().size();
        Console console;
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(doFindStartPosition(pump.get(), 360));
        const double took = SecondsSince(start);
        // The sensor's own texts, once each: its line refused, not set up, not released.
        const std::string& said = console.Err();
        ASSERT_LT(said.size(), 100u) << std::count(said.begin(), said.end(), '\n') << " lines on stderr";
        EXPECT_EQ("unable to lock a gpio\nnot locked yet\nnot used yet\n", said);
        EXPECT_EQ("", console.Out());
        EXPECT_LT(took, 1.0);
        EXPECT_TRUE(JournalMatching("pwm 1", mark).empty());
        EXPECT_FALSE(Model().PumpRunning());
        Console quiet;
        pump.reset();
    }
}
}  // namespace
