/*
 * Runs the cycle tool's sensor, valve, multiplexer, lamp and pin helpers against a simulated
 * board. Each test drives a device through its own calls, sets input levels or faults with knobs,
 * and then reads the outcome from the model's pins and PWM channels, the exported lines or the
 * captured console. A mark taken in the journal before a step lets a test show that the step
 * caused no GPIO traffic. Order matters inside a test, because later checks start from the levels
 * and borrowed lines that earlier ones left.
 */
#include <memory>

#include "cycletool/Demultiplexer.h"
#include "cycletool/HomeSensor.h"
#include "cycletool/PinFunctions.h"
#include "cycletool/RemoteIndicator.h"
#include "cycletool/Simulated/CycleToolFixture.h"
#include "cycletool/ValvePWM.h"

namespace
{
// Lines by the model's numbering (port * 32 + pin).
const int kPC27 = 64 + 27;
const int kPC28 = 64 + 28;
const int kPC31 = 64 + 31;
const int kPD18 = 96 + 18;  // the multiplexer's analog switch
const SwitchedDemultiplexerPins kMultiplexer = BoardMultiplexerPins();
const RemoteIndicatorPins kLamp = BoardRemoteIndicatorPins();
// The order is the lamp's own line order: index n here is the n of the colour loop below, so index
// 5 is PD21. Sorting the list by pin would break that check.
const int kLampLines[] = {96 + 16, 96 + 18, 96 + 20, 96 + 17, 96 + 19, 96 + 21};

using CycleToolVariants = CycleToolFixture;

// The sensor's sense is inverted: level 0 is the stop position and level 1 is active.
TEST_F(CycleToolVariants, HomeSensorReadsTheFlag)
{
    WriteKnobs("input_PB18 = 0\n");
    HomeSensor sensor(1, 18);
    EXPECT_EQ("in\n", Read("/sys/class/gpio/pioB18/direction"));
    EXPECT_EQ("both\n", Read("/sys/class/gpio/pioB18/edge"));
    EXPECT_TRUE(sensor.IsStopPosition());
    EXPECT_FALSE(sensor.IsActive());
    WriteKnobs("input_PB18 = 1\n");
    EXPECT_FALSE(sensor.IsStopPosition());
    EXPECT_TRUE(sensor.IsActive());
    // A line that is not exported is neither.
    Console console;
    // Both queries now return false, so neither may be derived by negating the other.
    sensor.Unexport();
    EXPECT_FALSE(sensor.IsStopPosition());
    EXPECT_FALSE(sensor.IsActive());
}

TEST_F(CycleToolVariants, ValveOpensFullyAndCloses)
{
    ValvePWM valve(3, 1000);
    {
        // Before Init both calls fail without printing. The inner scope ends this capture before
        // the valve is really driven.
        Console console;
        EXPECT_FALSE(valve.ValveOn(100.0f));
        EXPECT_FALSE(valve.ValveOff());
        EXPECT_EQ("", console.Out());
    }
    ASSERT_TRUE(valve.Init());
    EXPECT_TRUE(valve.ValveOn(100.0f));
    EXPECT_TRUE(Model().ValveOpen());
    // At 100 percent the duty cycle equals the whole period, 1000000 of 1000000, so the output has
    // no low phase.
    EXPECT_EQ(1000000u, Model().Pwm(3).period);
    EXPECT_EQ(1000000u, Model().Pwm(3).dutyCycle);
    EXPECT_TRUE(valve.ValveOff());
    EXPECT_FALSE(Model().ValveOpen());

    // A channel the chip does not have.
    Console console;
    ValvePWM missing(7, 1000);
    // The result of Init is left unchecked because the test is about ValveOn reporting the failure
    // itself.
    missing.Init();
    EXPECT_FALSE(missing.ValveOn(100.0f));
    EXPECT_NE(std::string::npos, console.Out().find("ValvePWM::ValveOn: valve did not successfully turn on\n"));
}

TEST_F(CycleToolVariants, MultiplexerSelectsAndGivesTheSwitchBack)
{
    // The caller owns the switch and the multiplexer only borrows it. It starts as an output at 0
    // so that the level to be restored is known.
    GPIO analogSwitch(Board::kCycleToolMultiplexerSwitch.port, Board::kCycleToolMultiplexerSwitch.pin);
    ASSERT_TRUE(analogSwitch.SetDirection(1) && analogSwitch.SetValue(0));
    Demultiplexer multiplexer;
    ASSERT_TRUE(multiplexer.Init(kMultiplexer));

    // The select lines carry the channel's low three bits, lowest first: 12 is binary 1100, which
    // gives 0, 0, 1. The switch is 1 for channels 3 and 7 and 0 for 10 and 12.
    const struct
    {
        int channel;
        int select0, select1, select2, switchLevel;
    } cases[] = {
        {3, 1, 1, 0, 1},
        {12, 0, 0, 1, 0},
        {7, 1, 1, 1, 1},
        {10, 0, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channel);
        ASSERT_TRUE(multiplexer.SelectChannel(c.channel, &analogSwitch));
        EXPECT_EQ(c.select0, Model().PinLevel(kPC27));
        EXPECT_EQ(c.select1, Model().PinLevel(kPC28));
        EXPECT_EQ(c.select2, Model().PinLevel(kPC31));
        EXPECT_EQ(c.switchLevel, Model().PinLevel(kPD18));
        // Giving the switch back restores the 0 it had before the selection. Only channels 3 and 7
        // prove this, since 10 and 12 leave it at 0 anyway.
        EXPECT_TRUE(multiplexer.ResetAnalogSwitchState());
        EXPECT_EQ(0, Model().PinLevel(kPD18));
    }

    // Channels 8 and 9 are a gap between the valid 7 and 10, so a plain upper and lower bound
    // would not do. Rejection must come before any line is touched.
    const size_t mark = Journal().size();
    for (int channel : {8, 9, 16, -1})
    {
        Console console;
        EXPECT_FALSE(multiplexer.SelectChannel(channel, &analogSwitch));
        EXPECT_EQ("Demultiplexer::SelectChannel - Invalid channel\n", console.Out());
    }
    EXPECT_TRUE(JournalMatching("gpio", mark).empty());

    // Nothing borrowed: nothing to give back.
    Console console;
    EXPECT_FALSE(multiplexer.ResetAnalogSwitchState());
    EXPECT_FALSE(multiplexer.SetAnalogSwitch(nullptr));
    // An unexported switch is refused just as a null one is, which accounts for the second
    // SetAnalogSwitch message below.
    analogSwitch.Unexport();
    EXPECT_FALSE(multiplexer.SetAnalogSwitch(&analogSwitch));
    EXPECT_EQ("Demultiplexer::ResetAnalogSwitchState: failed!\nDemultiplexer::SetAnalogSwitch: failed!\n"
              "Demultiplexer::SetAnalogSwitch: failed!\n",
              console.Out());
}

TEST_F(CycleToolVariants, MultiplexerInitKeepsItsLines)
{
    {
        // A select line another user holds as an interrupt input fails Init; once it is free, Init
        // succeeds with fresh lines.
        auto holder = std::make_unique<GPIO>(2, 28);
        holder->SetDirection(0);
        holder->SetEdge(1);
        Demultiplexer multiplexer;
        Console console;
        EXPECT_FALSE(multiplexer.Init(kMultiplexer));
        EXPECT_NE(std::string::npos, console.Out().find("Demultiplexer::Init Configuring demultiplexer driver GPIO failed\n"));
        // Destroying the holder frees PC28. The same multiplexer object is then tried again, so a
        // failed Init must leave nothing behind that blocks the next one.
        holder.reset();
        ASSERT_TRUE(multiplexer.Init(kMultiplexer));
        // Init on a multiplexer that is already set up succeeds without writing to its lines.
        const size_t mark = Journal().size();
        EXPECT_TRUE(multiplexer.Init(kMultiplexer));
        EXPECT_TRUE(JournalMatching("gpio", mark).empty());
    }
    // The scope above has closed, so the multiplexer's destructor must have released its select
    // lines.
    EXPECT_TRUE(Exported().empty());
}

TEST_F(CycleToolVariants, LampColoursAndCableLength)
{
    RemoteIndicator lamp;
    {
        Console console;
        EXPECT_FALSE(lamp.SetLEDColors(1));
        EXPECT_EQ("RemoteIndicator::SetLEDColors failed!\n", console.Out());
    }
    ASSERT_TRUE(lamp.Init(kLamp));
    // Init leaves all six lines high.
    for (int line : kLampLines)
    {
        EXPECT_EQ(1, Model().PinLevel(line));
    }
    // Codes 9 and 42 pull all six lines low, while 10 leaves index 5 high. Because 42 comes just
    // before 10, that line is low at first and code 10 has to raise it.
    for (int code : {9, 42, 10})
    {
        ASSERT_TRUE(lamp.SetLEDColors(code));
        for (int n = 0; n < RemoteIndicator::kLines; ++n)
        {
            EXPECT_EQ(code == 10 && n == 5 ? 1 : 0, Model().PinLevel(kLampLines[n])) << code << " L" << n;
        }
    }
    const size_t mark = Journal().size();
    EXPECT_TRUE(lamp.Init(kLamp));
    EXPECT_TRUE(JournalMatching("gpio", mark).empty());

    // The board's bank select (PD10) stays as it is: the variant switches the blue water LED's line.
    WriteKnobs("input_PD10 = 1\n");
    float feet = 0.0f;
    ASSERT_TRUE(lamp.CalculateCableLength(feet));
    EXPECT_EQ(345.62933f, feet);
    // Measuring does not bring back the colours: five lines were low after code 10, and all six
    // are high now. A caller that wants the colours kept must set them again.
    for (int line : kLampLines)
    {
        EXPECT_EQ(1, Model().PinLevel(line));
    }

    // No lamp on the cable: no current, no length.
    WriteKnobs("input_PD10 = 1\nlamp_connected = no\n");
    Console console;
    // The value -1 is a marker that shows a failed measurement leaves the caller's variable alone.
    feet = -1.0f;
    EXPECT_FALSE(lamp.CalculateCableLength(feet));
    EXPECT_EQ(-1.0f, feet);
    EXPECT_EQ("RemoteIndicator::CalculateCableLength failed!\n", console.Out());
}

TEST_F(CycleToolVariants, PinFunctions)
{
    // The line is made an output at 0 first, so the 1 read back can only come from WritePin.
    GPIO line(0, 2);
    ASSERT_TRUE(line.SetDirection(1) && line.SetValue(0));
    ASSERT_TRUE(WritePin(0, 2, 1));
    EXPECT_EQ(1, Model().PinLevel(2));
    EXPECT_EQ(1, ReadPin(0, 2));
    // Anything but 1 clears.
    ASSERT_TRUE(WritePin(0, 2, 5));
    EXPECT_EQ(0, Model().PinLevel(2));
    EXPECT_EQ(0, ReadPin(0, 2));
    WriteKnobs("input_PB18 = 1\n");
    EXPECT_EQ(1, ReadPin(1, 18));

    Console console;
    const size_t mark = Journal().size();
    // ReadPin returns 3 for failure, which cannot be mistaken for a level of 0 or 1. Port 4 and
    // pin 32 are the first values past the end, and they are refused without a journal event or a
    // message.
    EXPECT_EQ(3, ReadPin(1, 32));
    EXPECT_EQ(3, ReadPin(4, 0));
    EXPECT_EQ(3, ReadPin(-1, 0));
    EXPECT_FALSE(WritePin(4, 2, 1));
    EXPECT_FALSE(WritePin(0, -1, 1));
    EXPECT_TRUE(JournalSince(mark).empty());
    EXPECT_EQ("", console.Out() + console.Err());
}

TEST_F(CycleToolVariants, PinFunctionsWithoutTheMemoryDevice)
{
    Restart("missing = /dev/mem\n");
    Console console;
    EXPECT_EQ(3, ReadPin(0, 2));
    EXPECT_FALSE(WritePin(0, 2, 1));
    // There is one message per call, so a failed open is tried again by the next call.
    EXPECT_EQ("open of /dev/mem failed\nopen of /dev/mem failed\n", console.Err());
}
}  // namespace
