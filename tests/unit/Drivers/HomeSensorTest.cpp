/*
 * Checks the home sensor's two states against a simulated pump: stop position while the flag, at
 * 180 to 200 degrees, covers the sensor, and active elsewhere. The fixture prepares a motor for
 * every test, and the tests that search start it, wait for a state and then stop and brake it.
 */
#include <chrono>

#include "Drivers/HomeSensor.h"
#include "Drivers/InstrumentFixture.h"
#include "Drivers/StepperDriverMotor.h"

namespace
{
using namespace std::chrono_literals;

class HomeSensorTest : public InstrumentFixture
{
protected:
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        m_pump = std::make_unique<StepperDriverMotor>(1);
        m_pump->Init(0, 2, 0, 3);
        m_pump->InitCurrentLimitPins(0, 4, 0, 5, 0, 6, 7);
    }
    void TearDown() override
    {
        // The motor goes first, so that whatever its destructor does still reaches the simulated
        // instrument.
        m_pump.reset();
        InstrumentFixture::TearDown();
    }

    std::unique_ptr<StepperDriverMotor> m_pump;
};

TEST_F(HomeSensorTest, SensorIsAnInterruptingInputOnPB18)
{
    HomeSensor sensor;
    EXPECT_TRUE(sensor.IsValid());
    EXPECT_EQ("in\n", Read("/sys/class/gpio/pioB18/direction"));
    EXPECT_EQ("both\n", Read("/sys/class/gpio/pioB18/edge"));
    EXPECT_TRUE(sensor.IsActive()) << "the pump rests away from the flag";
    EXPECT_FALSE(sensor.IsStopPosition());
}

TEST_F(HomeSensorTest, SearchAtSpeedFindsTheRisingEdgeOfTheFlag)
{
    // The search a measurement cycle makes at 360 degrees per second: off the active part onto the
    // flag, then off the flag.
    HomeSensor sensor;
    ASSERT_TRUE(sensor.IsActive());
    ASSERT_TRUE(m_pump->Start(50.0f, 1600.0f, 7));
    // At 360 degrees per second the flag is reached after about 0.5 s and passed about 56 ms
    // later.
    EXPECT_TRUE(sensor.WaitStopPosition(1083));
    EXPECT_TRUE(sensor.WaitActive(166));
    EXPECT_TRUE(m_pump->Stop());
    EXPECT_TRUE(m_pump->Brake());
    // The flag covers 180..200 degrees; the pump turns on only as long as stopping takes.
    EXPECT_GE(Model().PumpAngle(), 200.0);
    EXPECT_LT(Model().PumpAngle(), 380.0);
}

TEST_F(HomeSensorTest, StuckSensorTimesOutAfterTheShortestWait)
{
    WriteKnobs("home_sensor_stuck = high\n");
    HomeSensor sensor;
    ASSERT_TRUE(m_pump->Start(50.0f, 1600.0f, 7));
    const auto start = std::chrono::steady_clock::now();
    // The 100 ms asked for are raised to 1000 ms, in which the pump makes about a full turn.
    EXPECT_FALSE(sensor.WaitStopPosition(100));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms) << "waits are at least a second";
    EXPECT_TRUE(m_pump->Stop());
    EXPECT_TRUE(m_pump->Brake());
    EXPECT_GT(Model().PumpAngle(), 300.0) << "the pump turned past the flag";
}

TEST_F(HomeSensorTest, PumpRestingOnTheFlagReadsStopPosition)
{
    // The start angle is read when the instrument starts, hence a restart; 190 lies in the middle
    // of the flag.
    Restart("pump_start_angle = 190\n");
    HomeSensor sensor;
    EXPECT_TRUE(sensor.IsStopPosition());
    EXPECT_FALSE(sensor.IsActive());
}
}  // namespace
