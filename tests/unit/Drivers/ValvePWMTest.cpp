#include <chrono>

#include "Drivers/InstrumentFixture.h"
#include "Drivers/ValvePWM.h"

namespace
{
using namespace std::chrono_literals;
using ValvePWMTest = InstrumentFixture;

TEST_F(ValvePWMTest, KickAtFullDutyThenHold)
{
    ValvePWM valve(3, 1000);
    ASSERT_TRUE(valve.Init());
    valve.SetHold(50, 30.0f);
    const size_t mark = Journal().size();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(valve.ValveOn(100.0f));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms) << "busy for the kick time";
    EXPECT_EQ((std::vector<std::string>{"pwm 3 duty_cycle 1000000", "pwm 3 duty_cycle 0", "pwm 3 duty_cycle 300000"}),
              JournalMatching("pwm 3 duty_cycle", mark));
    EXPECT_TRUE(Model().ValveOpen());
    EXPECT_FALSE(Model().CellHoldsSample());
    ASSERT_TRUE(valve.ValveOff());
    EXPECT_FALSE(Model().ValveOpen());
}

TEST_F(ValvePWMTest, WithoutKickTheValveStaysFullyOpen)
{
    ValvePWM valve(3, 1000);
    ASSERT_TRUE(valve.Init());
    ASSERT_TRUE(valve.ValveOn(100.0f));
    EXPECT_EQ(1000000u, Model().Pwm(3).dutyCycle);
}

TEST_F(ValvePWMTest, ValveBeforeInitDoesNothing)
{
    ValvePWM valve(3, 1000);
    Console console;
    EXPECT_FALSE(valve.ValveOn(100.0f));
    EXPECT_FALSE(valve.ValveOff());
    EXPECT_EQ("", console.Out() + console.Err());
    EXPECT_TRUE(JournalMatching("pwm").empty());
}

TEST_F(ValvePWMTest, ValveOnAChannelItCouldNotClaimFails)
{
    Console console;
    {
        ValvePWM valve(3, 1000);
        ASSERT_TRUE(valve.Init());
        WriteKnobs("missing = /sys/class/pwm/pwmchip0/pwm3\n");
        EXPECT_FALSE(valve.ValveOn(100.0f));
        EXPECT_FALSE(valve.ValveOff());
    }
    EXPECT_EQ("ValvePWM::ValveOn: valve did not successfully turn on\n"
              "not locked yet\n"
              "ValvePWM::ValveOff: error turning valve off\n"
              "not locked yet\n",
              console.Out());
    EXPECT_EQ("not locked yet\nunable to set pwm frequency\n", console.Err());
}
}  // namespace
