#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "Drivers/InstrumentFixture.h"
#include "Drivers/StepperDriverMotor.h"
#include "support/WaitUntil.h"

namespace
{
using namespace std::chrono_literals;

const int kPumpEnable = 2;      // PA2
const int kPumpDirection = 3;   // PA3
const int kCurrentLimit0 = 4;   // PA4..PA6
const int kStirEnable = 32 + 15;

class StepperDriverTest : public InstrumentFixture
{
protected:
    std::unique_ptr<StepperDriverMotor> MakePump()
    {
        auto pump = std::make_unique<StepperDriverMotor>(1);
        pump->Init(0, 2, 0, 3);
        pump->InitCurrentLimitPins(0, 4, 0, 5, 0, 6, 7);
        return pump;
    }

    int CurrentLimitLines()
    {
        return Model().PinLevel(kCurrentLimit0) | (Model().PinLevel(kCurrentLimit0 + 1) << 1) |
               (Model().PinLevel(kCurrentLimit0 + 2) << 2);
    }
};

TEST_F(StepperDriverTest, PumpIsSetUpDisabledAtLevelSevenTurningOneWay)
{
    auto pump = MakePump();
    EXPECT_TRUE(pump->IsValid());
    EXPECT_EQ(0, StepperDriverBase::InitialDirectionLevel());
    EXPECT_EQ(0, Model().PinLevel(kPumpDirection));
    EXPECT_EQ(1, Model().PinLevel(kPumpEnable)) << "driver disabled";
    EXPECT_EQ(7, CurrentLimitLines());
    EXPECT_TRUE(Exists("/sys/class/pwm/pwmchip0/pwm1"));
}

TEST_F(StepperDriverTest, TimedMoveTurnsTheAngleAndBrakes)
{
    auto pump = MakePump();
    ASSERT_TRUE(pump->SetCurrentLimit(0));
    const double start = Model().PumpAngle();
    const size_t mark = Journal().size();
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(pump->MoveAngle(90.0f, 50.0f, 250, false));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 250ms);

    // 90 degrees in 250 ms is 1600 steps per second.
    EXPECT_EQ((std::vector<std::string>{"pwm 1 period 625000"}), JournalMatching("pwm 1 period", mark));
    EXPECT_EQ((std::vector<std::string>{"pwm 1 duty_cycle 312500"}), JournalMatching("pwm 1 duty_cycle", mark));
    EXPECT_EQ((std::vector<std::string>{"pump running 360.000 deg/s at 0.000 deg"}),
              JournalMatching("pump running", mark));
    const double turned = Model().PumpAngle() - start;
    EXPECT_GE(turned, 90.0 * 0.95);
    EXPECT_LE(turned, 90.0 * 3);
    EXPECT_FALSE(Model().PumpRunning());
    EXPECT_EQ(0, CurrentLimitLines()) << "braked at level 0";
    EXPECT_EQ(0, Model().PinLevel(kPumpEnable)) << "driver left enabled to hold the rotor";

    // The lines reach level 7 before the step pulses start and return to 0 after they end.
    const std::vector<std::string> events = JournalSince(mark);
    auto index = [&events](const std::string& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    EXPECT_LT(index("gpio PA6 value 1"), index("pwm 1 enable 1"));
    EXPECT_LT(index("pwm 1 enable 0"), index("gpio PA6 value 0"));
}

TEST_F(StepperDriverTest, InvalidChannelMakesAnInertDriver)
{
    Console console;
    StepperDriverMotor motor(4);
    motor.Init(0, 2, 0, 3);
    EXPECT_FALSE(motor.IsValid());
    EXPECT_EQ(0, motor.GetPwmChannel());
    EXPECT_FALSE(motor.Start(50.0f, 1000.0f, 7));
    EXPECT_FALSE(motor.Stop());
    EXPECT_FALSE(motor.MoveAngle(90.0f, 50.0f, 100, false));
    EXPECT_FALSE(motor.Brake());
    EXPECT_EQ("StepperDriverBase: Invalid PWM channel\n"
              "StepperDriverMotor::MoveAngle failed!\n"
              "StepperDriverMotor: Brake operation failed\n",
              console.Out());
    EXPECT_TRUE(JournalMatching("gpio").empty());
}

TEST_F(StepperDriverTest, StartRefusesRatesAndDutiesOutOfRange)
{
    StepperDriverBase stirrer(2);
    stirrer.InitEnable(1, 15);
    const size_t mark = Journal().size();
    Console console;
    EXPECT_FALSE(stirrer.Start(0.0f, 1000.0f));
    EXPECT_FALSE(stirrer.Start(50.0f, 0.5f));
    EXPECT_FALSE(stirrer.Start(100.5f, 1000.0f));
    EXPECT_TRUE(stirrer.RunTimed(50.0f, 640.0f, 0, false)) << "nothing to run";
    EXPECT_EQ(3 * std::string("Invalid PWM frequency or duty cycle in StepperDriver::Start\n").size(), console.Out().size());
    EXPECT_TRUE(JournalSince(mark).empty());
}

TEST_F(StepperDriverTest, CurrentLimitLevels)
{
    auto pump = MakePump();
    const std::pair<int, int> levels[] = {{5, 5}, {9, 0}, {0, 0}, {7, 7}, {-1, 0}, {2, 2}};
    for (const auto& [level, lines] : levels)
    {
        SCOPED_TRACE(level);
        EXPECT_TRUE(pump->SetCurrentLimit(level));
        EXPECT_EQ(lines, CurrentLimitLines());
    }
}

TEST_F(StepperDriverTest, StirBarRunsForItsTime)
{
    StepperDriverBase stirrer(2);
    stirrer.InitEnable(1, 15);
    auto running = std::async(std::launch::async, [&stirrer] { return stirrer.Run(50.0f, 640.0f, 300, false); });
    WaitUntil([&] { return Model().StirBarRunning(); }, 5s);
    EXPECT_TRUE(Model().StirBarRunning());
    EXPECT_EQ(1562500u, Model().Pwm(2).period);
    EXPECT_TRUE(running.get());
    EXPECT_FALSE(Model().StirBarRunning());
    EXPECT_EQ(1, Model().PinLevel(kStirEnable)) << "disabled between runs";
}

// A second driver on a running channel waits in Start until the first one stops; spurious Stop and
// Brake calls of other objects must not let it through early.
TEST_F(StepperDriverTest, DriversOnOneChannelWaitForEachOther)
{
    StepperDriverBase first(2);
    first.InitEnable(1, 15);
    ASSERT_TRUE(first.Start(50.0f, 640.0f));

    {
        Console quiet;  // the stray driver has no lines
        StepperDriverBase stray(2);
        EXPECT_FALSE(stray.Start(0.0f, 640.0f));
        stray.Stop();
        stray.Stop();
    }

    std::atomic<bool> firstStopped{false};
    std::atomic<bool> stoppedBeforeSecondRan{false};
    std::promise<void> aboutToStart;
    auto second = std::async(std::launch::async, [&] {
        Console quiet;  // its lines are already used
        StepperDriverBase driver(2);
        driver.InitEnable(1, 15);
        aboutToStart.set_value();
        const bool started = driver.Start(50.0f, 1000.0f);
        stoppedBeforeSecondRan = firstStopped.load();
        const uint64_t period = Model().Pwm(2).period;
        driver.Stop();
        return started && period == 1000000u;
    });
    aboutToStart.get_future().wait();
    EXPECT_EQ(std::future_status::timeout, second.wait_for(300ms)) << "the second driver must wait";
    firstStopped = true;
    EXPECT_TRUE(first.Stop());
    ASSERT_EQ(std::future_status::ready, second.wait_for(10s));
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(stoppedBeforeSecondRan.load());
}

TEST_F(StepperDriverTest, MotorDeletedWhileRunningReleasesItsChannel)
{
    auto pump = MakePump();
    ASSERT_TRUE(pump->Start(50.0f, 1600.0f, 7));
    pump.reset();
    auto next = MakePump();
    auto moved = std::async(std::launch::async, [&next] { return next->MoveAngle(10.0f, 50.0f, 50, false); });
    ASSERT_EQ(std::future_status::ready, moved.wait_for(10s));
    EXPECT_TRUE(moved.get());
}

TEST_F(StepperDriverTest, MotorLockIsHeldFromStartToBrake)
{
    auto pump = MakePump();
    pump->Brake();  // holds nothing: releases nothing
    ASSERT_TRUE(pump->Start(50.0f, 1600.0f, 7));
    auto move = std::async(std::launch::async, [&pump] { return pump->MoveAngle(10.0f, 50.0f, 50, false); });
    EXPECT_EQ(std::future_status::timeout, move.wait_for(300ms)) << "a move waits for the running start";
    EXPECT_TRUE(pump->Stop());
    EXPECT_TRUE(pump->Brake());
    ASSERT_EQ(std::future_status::ready, move.wait_for(10s));
    EXPECT_TRUE(move.get());
}

TEST_F(StepperDriverTest, FailedStartReleasesTheMotorLock)
{
    auto pump = MakePump();
    WriteKnobs("missing = /sys/class/gpio/pioA5\n");
    Console console;
    EXPECT_FALSE(pump->Start(50.0f, 1600.0f, 7));
    WriteKnobs("");
    auto move = std::async(std::launch::async, [&pump] { return pump->MoveAngle(10.0f, 50.0f, 50, false); });
    ASSERT_EQ(std::future_status::ready, move.wait_for(10s)) << "the lock was left held";
    EXPECT_TRUE(move.get());
    EXPECT_EQ("not locked yet\n", console.Err());
    EXPECT_EQ("Reagent Stepper Motor: Setting current limit pin values failed\n"
              "StepperDriverMotor: Start operation failed\n",
              console.Out());
}
}  // namespace
