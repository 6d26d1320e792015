/*
 * Runs the device threads of a measurement step and the LED adjustment with real drivers on a
 * simulated board. A test fills in a step, gives each processing object its driver and the step,
 * then calls Start and Join and looks at the instrument's state, the board's events and the logged
 * texts. Driver and step have to be set before Start, which returns false when there is nothing to
 * do or no device. Both are handed over by address, so they must stay alive until Join. Board
 * events add up over a test, so counts are compared with one taken earlier where a case repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Drivers/PWM.h"
#include "Drivers/SPI.h"
#include "Drivers/StepperDriverBase.h"
#include "Drivers/StepperDriverMotor.h"
#include "Drivers/ValvePWM.h"
#include "Frameworks/Configuration/MeasurementStep.h"
#include "System/MeasurementEngine/DetectorProcessing.h"
#include "System/MeasurementEngine/EmitterProcessing.h"
#include "System/MeasurementEngine/MeasurementLEDController.h"
#include "System/MeasurementEngine/ReAgentDeliveryProcessing.h"
#include "System/MeasurementEngine/SampleDeliveryProcessing.h"
#include "System/MeasurementEngine/StirBarProcessing.h"
#include "support/LogCapture.h"
#include "MeasurementFixture.h"

namespace
{
// The five flags in a row are easy to swap: LED, stirring, sample valve, converter, home search.
// The duration is in milliseconds, the angle in degrees and the speed in degrees per second, so 90
// degrees at 360 take 250 ms.
MeasurementStep MakeStep(int index, int duration, bool led, bool stir, bool valve, bool adc, bool home, float angle,
                         unsigned speed)
{
    MeasurementStep step;
    step.SetStepIndex(index);
    step.SetDuration(duration);
    step.SetLEDOn(led);
    step.SetStirringOn(stir);
    step.SetSampleValveOn(valve);
    step.SetADCMonitorOn(adc);
    step.SetFindStartPosition(home);
    step.SetMotorAngle(angle);
    step.SetMotorSpeed(speed);
    return step;
}

// The cycle's five drivers, wired as the step controller wires them.
struct Drivers
{
    // The emitter is on PWM channel 0, the pump on 1, the stir bar on 2 and the valve on 3. The
    // events and duties the tests look up, such as \"pwm 1 enable 0\", go by these numbers.
    Drivers()
        : emitter(0, 1000.0F, 50.0F), pump(1), valve(3, 1000), stirBar(2)
    {
        pump.Init(0, 2, 0, 3);
        pump.InitCurrentLimitPins(0, 4, 0, 5, 0, 6, 7);
        valve.Init();
        valve.SetHold(0, 40.0F);
        stirBar.InitEnable(1, 15);
    }
    SPI spi;
    PWM emitter;
    StepperDriverMotor pump;
    ValvePWM valve;
    StepperDriverBase stirBar;
};

using DeviceThreads = SimulatedBoard;

// The emitter and valve threads start in every case, because switching off is work for them too.
// The other three start only on their own request.
TEST_F(DeviceThreads, EachDeviceThreadStartsOnlyWhenTheStepAsksForIt)
{
    struct Case
    {
        const char* name;
        MeasurementStep step;
        bool detector, emitter, valve, pump, stirBar;
    };
    // For the pump the speed decides: speed 90 with angle 0 starts its thread, angle 180 with
    // speed 0 does not. Durations are 0, so no thread runs for long.
    const Case cases[] = {
        {"every flag off", MakeStep(2, 0, false, false, false, false, false, 0, 0), false, true, true, false, false},
        {"detector", MakeStep(2, 0, false, false, false, true, false, 0, 0), true, true, true, false, false},
        {"LED and valve switch on", MakeStep(2, 0, true, false, true, false, false, 0, 0), false, true, true, false,
         false},
        {"pump speed", MakeStep(2, 0, false, false, false, false, false, 0, 90), false, true, true, true, false},
        {"pump angle without speed", MakeStep(2, 0, false, false, false, false, false, 180, 0), false, true, true,
         false, false},
        {"stirring", MakeStep(2, 0, false, true, false, false, false, 0, 0), false, true, true, false, true},
        {"everything", MakeStep(2, 0, true, true, true, true, true, 0, 90), true, true, true, true, true},
    };
    LogCapture log;
    Drivers drivers;
    DetectorProcessing detector;
    EmitterProcessing emitter;
    SampleDeliveryProcessing valve;
    ReAgentDeliveryProcessing pump;
    StirBarProcessing stirBar;
    detector.SetDevice(&drivers.spi);
    emitter.SetDevice(&drivers.emitter);
    valve.SetDevice(&drivers.valve);
    pump.SetDevice(&drivers.pump);
    stirBar.SetDevice(&drivers.stirBar);
    for (const Case& c : cases)
    {
        MeasurementStep step = c.step;
        detector.SetStep(&step);
        emitter.SetStep(&step);
        valve.SetStep(&step);
        pump.SetStep(&step);
        stirBar.SetStep(&step);
        EXPECT_EQ(c.detector, detector.Start()) << c.name;
        EXPECT_EQ(c.emitter, emitter.Start()) << c.name;
        EXPECT_EQ(c.valve, valve.Start()) << c.name;
        EXPECT_EQ(c.pump, pump.Start()) << c.name;
        EXPECT_EQ(c.stirBar, stirBar.Start()) << c.name;
        // Every thread is joined before the pass ends, since they were given the address of the
        // step that goes out of scope there. Join is also called on threads that did not start and
        // must return at once.
        detector.Join();
        emitter.Join();
        valve.Join();
        pump.Join();
        stirBar.Join();
        for (ThreadBase* thread : std::vector<ThreadBase*>{&detector, &emitter, &valve, &pump, &stirBar})
        {
            // A thread number of 0 after Join, started or not, means the same object can be
            // started again in the next case.
            EXPECT_EQ(0U, thread->GetThreadId()) << c.name;
        }
    }
    // The last case asked for valve and LED, and both stay on after their threads have ended:
    // ending a thread does not switch its device off.
    EXPECT_TRUE(Instrument().ValveOpen());
    EXPECT_GT(Instrument().Light(), 0.0);
    // A pump step whose turn time is 0 moves nothing, a home search included.
    EXPECT_EQ(2, log.Count("ReAgentDeliveryProcessing::PerformReAgentProcessing Unable to perform ReAgend "
                           "Processing due to invalid Motor Turn Time"));
    // The pump thread started in two cases, yet with angle 0 the pump did not move in either.
    EXPECT_DOUBLE_EQ(0.0, Instrument().PumpAngle());
}

TEST_F(DeviceThreads, WithoutADeviceOrStepNoThreadStarts)
{
    // The step asks for every device, so the missing drivers are the only thing that holds the
    // threads back.
    MeasurementStep step = MakeStep(1, 0, true, true, true, true, false, 90, 90);
    DetectorProcessing detector;
    EmitterProcessing emitter;
    SampleDeliveryProcessing valve;
    ReAgentDeliveryProcessing pump;
    StirBarProcessing stirBar;
    MeasurementLEDController adjustment;
    detector.SetStep(&step);
    emitter.SetStep(&step);
    valve.SetStep(&step);
    pump.SetStep(&step);
    stirBar.SetStep(&step);
    adjustment.SetStep(&step);
    EXPECT_FALSE(detector.Start());
    EXPECT_FALSE(emitter.Start());
    EXPECT_FALSE(valve.Start());
    EXPECT_FALSE(pump.Start());
    EXPECT_FALSE(stirBar.Start());
    EXPECT_FALSE(adjustment.Start());
    // A refused start leaves the adjustment at its initial duty of 50 % and with no time used.
    EXPECT_DOUBLE_EQ(50.0, adjustment.GetDutyCycle());
    EXPECT_EQ(0, adjustment.GetTotalTime());
}

TEST_F(DeviceThreads, TheDetectorReadsTheConverterForTheStepsDuration)
{
    Drivers drivers;  // LED on at 50 %, blank cell
    DetectorProcessing detector;
    detector.SetDevice(&drivers.spi);
    MeasurementStep step = MakeStep(7, 1100, true, false, false, true, false, 0, 0);
    detector.SetStep(&step);
    ASSERT_TRUE(detector.Start());
    detector.Join();
    // A read takes a little more than 250 ms, and the last one may end after the step: five reads, fewer
    // where a loaded machine makes each read last longer (three while a read takes less than 366 ms),
    // never more than one per conversion wait.
    const std::vector<DetectorInformation>& readings = detector.GetReadings();
    // The check must stop the test when it fails, as front and back below need readings, and their
    // times can differ only when there are two or more.
    ASSERT_GE(readings.size(), 3U);
    ASSERT_LE(readings.size(), static_cast<size_t>(DetectorProcessing::MostReadings(1100)));
    for (const DetectorInformation& reading : readings)
    {
        EXPECT_DOUBLE_EQ(2001000.0, reading.GetValue());
    }
    EXPECT_LT(readings.front().GetTime(), readings.back().GetTime());
    // All readings are equal, so the trimmed mean must be that value whichever readings it leaves
    // out.
    EXPECT_DOUBLE_EQ(2001000.0, detector.CalculateTrimmedMean(1, 1));

    // A new step empties the readings; a negative duration reads nothing.
    step.SetDuration(-5000);
    detector.SetStep(&step);
    // The readings are gone after SetStep, before the thread is started again.
    EXPECT_TRUE(detector.GetReadings().empty());
    ASSERT_TRUE(detector.Start());
    detector.Join();
    EXPECT_TRUE(detector.GetReadings().empty());
}

TEST_F(DeviceThreads, APumpStepTurnsForwardToItsAbsoluteAngle)
{
    // The pump turns for as long as its driver sleeps, however late the machine wakes the driver.
    m_root.HoldTime();
    Drivers drivers;
    ReAgentDeliveryProcessing pump;
    pump.SetDevice(&drivers.pump);
    // 90 degrees at 360 degrees per second take 250 ms, which fits well into the step's 1000 ms.
    MeasurementStep step = MakeStep(11, 1000, false, false, false, false, false, 90, 360);
    pump.SetStep(&step);
    ASSERT_TRUE(pump.Start());
    pump.Join();
    EXPECT_NEAR(90.0, Instrument().PumpAngle(), 0.5);
    // The instrument's angle is what the simulated motor really turned and needs a tolerance. The
    // thread's own current angle is the exact target, and the next step counts from it.
    EXPECT_DOUBLE_EQ(90.0, pump.GetCurrentAngle());

    // Behind the current angle: on round, 300 degrees forward, in the time 30 degrees take at the speed.
    step.SetMotorAngle(30);
    // 30 / 36 gives about 833 ms, and 300 degrees in that time is 360 degrees per second, ten
    // times the step's speed. The 2000 ms duration leaves room for it.
    step.SetMotorSpeed(36);
    step.SetDuration(2000);
    pump.SetStep(&step);
    ASSERT_TRUE(pump.Start());
    pump.Join();
    // The instrument adds up turns without going back to 0 at 360: 90 + 300 = 390, which is the
    // asked angle of 30 one turn on.
    EXPECT_NEAR(390.0, Instrument().PumpAngle(), 0.5);
    EXPECT_FALSE(Instrument().PumpRunning());
}

TEST_F(DeviceThreads, HomeSearchEndsPastTheFlagAndLeavesThePumpUsable)
{
    // The search's time-outs and the pump run on the instrument's time: each wait for the flag ends at its
    // edge, however late the machine runs the search.
    m_root.HoldTime();
    LogCapture log;
    Drivers drivers;
    ReAgentDeliveryProcessing pump;
    pump.SetDevice(&drivers.pump);
    // The search is called directly and runs in the test's own thread, so it needs a motor but
    // neither a step nor Start.
    ASSERT_TRUE(pump.FindHomePosition(360.0));
    EXPECT_FALSE(Instrument().PumpRunning());
    // A search that succeeds logs nothing. This has to be checked before the calls below, which
    // fail on purpose.
    EXPECT_EQ(0, log.CountContaining("FindHomePosition"));
    // The motor's locks were all released: the next move runs.
    EXPECT_TRUE(drivers.pump.MoveAngle(90.0F, 50.0F, 250, false));

    // An argument of zero or below is refused.
    EXPECT_FALSE(pump.FindHomePosition(0.0));
    EXPECT_FALSE(pump.FindHomePosition(-90.0));
    ReAgentDeliveryProcessing noMotor;
    EXPECT_FALSE(noMotor.FindHomePosition(360.0));
    // Exactly one text, from the object without a motor; the two refused arguments above are not
    // reported as a missing device.
    EXPECT_EQ(1, log.Count("ReAgentDeliveryProcessing::FindHomePosition Unable to find Home position due to "
                           "unavailable device object"));
}

TEST_F(DeviceThreads, AFailedHomeSearchStopsTheMotorOnceAndReleasesIt)
{
    struct Case
    {
        const char* knob;
        int failedToFind;  // "Failed to find Home position": the sensor never left the active part
    };
    // A sensor stuck high fails the search in the first way, with a text of its own. Stuck low
    // does not give that text, but both end with the general one and return false.
    const Case cases[] = {{"home_sensor_stuck = high\n", 1}, {"home_sensor_stuck = low\n", 0}};
    m_root.HoldTime();
    for (const Case& c : cases)
    {
        // The knob is written before the drivers are made, so the sensor is stuck from the first
        // read of the search.
        WriteKnobs(c.knob);
        LogCapture log;
        Drivers drivers;
        ReAgentDeliveryProcessing pump;
        pump.SetDevice(&drivers.pump);
        // Counted after the drivers are set up, so events from their set-up or from the previous
        // case are not taken for a stop by the search.
        const size_t stopsBefore = CountEvents("pwm 1 enable 0");
        EXPECT_FALSE(pump.FindHomePosition(360.0)) << c.knob;
        EXPECT_EQ(c.failedToFind, log.Count("ReAgentDeliveryProcessing::FindHomePosition Failed to find Home position"))
            << c.knob;
        EXPECT_EQ(1, log.Count("ReAgentDeliveryProcessing::FindHomePosition Unable to find Home position")) << c.knob;
        EXPECT_FALSE(Instrument().PumpRunning()) << c.knob;
        // Stopped once, by the pass that saw it running; later passes leave a stopped motor alone.
        EXPECT_EQ(stopsBefore + 1, CountEvents("pwm 1 enable 0")) << c.knob;
        // 45 degrees in 125 ms. The move can only work if the failed search let go of the motor on
        // its way out.
        EXPECT_TRUE(drivers.pump.MoveAngle(45.0F, 50.0F, 125, false)) << c.knob;
    }
}

TEST_F(DeviceThreads, StirringAndValveFollowTheStep)
{
    Drivers drivers;
    StirBarProcessing stirBar;
    SampleDeliveryProcessing valve;
    stirBar.SetDevice(&drivers.stirBar);
    valve.SetDevice(&drivers.valve);
    MeasurementStep step = MakeStep(4, 300, false, true, true, false, false, 0, 0);
    stirBar.SetStep(&step);
    valve.SetStep(&step);
    ASSERT_TRUE(stirBar.Start());
    ASSERT_TRUE(valve.Start());
    // The valve thread has only to switch, so it is joined first; the valve must still be open
    // when the thread is gone.
    valve.Join();
    EXPECT_TRUE(Instrument().ValveOpen());
    stirBar.Join();
    // The stir bar is the opposite of the valve: its thread keeps it running for the step and
    // stops it at the end.
    EXPECT_FALSE(Instrument().StirBarRunning());
    // 1000000000 ns / 640 = 1562500 ns. One such event means the period was written once and not
    // again while stirring.
    EXPECT_EQ(1U, CountEvents("pwm 2 period 1562500"));  // 640 Hz
    EXPECT_EQ(1U, CountEvents("stirbar running"));

    // Closing takes another step with the flag off, run by the same thread object.
    step.SetSampleValveOn(false);
    valve.SetStep(&step);
    ASSERT_TRUE(valve.Start());
    valve.Join();
    EXPECT_FALSE(Instrument().ValveOpen());
}

// Levels proportional to the duty: with dark 0 and gain 6000000, 50 % reads 3000000.
TEST_F(DeviceThreads, LEDAdjustmentStepsTheRealPWMIntoTheBand)
{
    struct Case
    {
        const char* name;
        const char* knobs;
        double start;
        // The starting duty comes first and the accepted or last possible one comes last. At 1000
        // Hz the period is 1000000 ns, so 1 % is 10000 ns.
        std::vector<long> trialDuties;  // ns at 1000 Hz, as written to the channel
        double result;
    };
    // The band is 2000000 with 25 % either way, 1500000 to 2500000. In the first case 42 % reads
    // 2520000 and is still too bright, 40 % reads 2400000 and is taken. In the last two, steps of
    // 2 would lead to -1 % and 101 %; the duty is held at 0 and 100 instead, and the adjustment
    // ends there.
    const Case cases[] = {
        {"down into the band", "dark = 0\ngain = 6000000\n", 50,
         {500000, 480000, 460000, 440000, 420000, 400000}, 40},
        {"at once", "", 50, {500000}, 50},
        {"too bright at 0 %", "dark = 3000000\n", 1, {10000, 0}, 0},
        {"too dark at 100 %", "gain = 1000\n", 99, {990000, 1000000}, 100},
    };
    for (const Case& c : cases)
    {
        WriteKnobs(c.knobs);
        Drivers drivers;
        DetectorProcessing detector;
        EmitterProcessing emitter;
        detector.SetDevice(&drivers.spi);
        emitter.SetDevice(&drivers.emitter);
        MeasurementStep step = MakeStep(6, 1, true, false, false, true, false, 0, 0);
        // Taken after the drivers exist, because making the emitter can configure the channel too
        // and earlier cases have left their duties. What comes after this count are the trials.
        const size_t configuredBefore = ConfiguredDuties(0).size();

        MeasurementLEDController adjustment;
        // The adjustment runs both threads itself. The test gives them their drivers only and does
        // not set their step or start them.
        adjustment.SetDetector(&detector);
        adjustment.SetEmitter(&emitter);
        adjustment.SetStep(&step);
        adjustment.SetDutyCycle(c.start);
        adjustment.SetTargetLevel(2000000);
        adjustment.SetDeviation(25);
        adjustment.SetAdjustStep(2);
        adjustment.SetSettleTime(0);
        // Start returns true in the cases that never reach the band as well; those show only in a
        // result at the limit.
        ASSERT_TRUE(adjustment.Start()) << c.name;
        adjustment.Join();

        const std::vector<long> all = ConfiguredDuties(0);
        EXPECT_EQ(c.trialDuties, std::vector<long>(all.begin() + static_cast<long>(configuredBefore), all.end()))
            << c.name;
        EXPECT_DOUBLE_EQ(c.result, adjustment.GetDutyCycle()) << c.name;
        // Each trial counts the configured duration and settle time.
        EXPECT_EQ(static_cast<int>(c.trialDuties.size()), adjustment.GetTotalTime()) << c.name;
        // One reading is left even after six trials, so each trial begins with an empty list and
        // is judged by its own reading.
        EXPECT_EQ(1U, detector.GetReadings().size()) << c.name;
    }
}
}  // namespace
