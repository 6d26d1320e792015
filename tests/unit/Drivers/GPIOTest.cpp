#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

#include "Drivers/Delay.h"
#include "Drivers/GPIO.h"
#include "Drivers/InstrumentFixture.h"

namespace
{
using GPIOTest = InstrumentFixture;

// A line exported behind the driver's back, as a run that was killed leaves it.
void ExportByHand(int number)
{
    // The export file takes the kernel's line number, port * 32 + pin, not the name that the line
    // then appears under.
    const int fd = Platform::Get().Open("/sys/class/gpio/export", O_WRONLY);
    const std::string text = std::to_string(number);
    ASSERT_EQ(static_cast<ssize_t>(text.size()), Platform::Get().Write(fd, text.data(), text.size()));
    Platform::Get().Close(fd);
}

// Changes a line without the GPIO object knowing, so the object's idea of the line and the
// kernel's can be made to differ. A failed ASSERT in here ends this helper alone; the calling test
// goes on.
void WriteAttributeByHand(const std::string& path, const std::string& text)
{
    const int fd = Platform::Get().Open(path, O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(text.size()), Platform::Get().Write(fd, text.data(), text.size()));
    Platform::Get().Close(fd);
}

// The inner scope ends the object's life before the line is looked for again. The journal is
// compared as a whole list, so an extra write or another order fails as much as a missing one.
TEST_F(GPIOTest, LineIsExportedAsAnInputAndReleasedWithTheObject)
{
    Console console;
    {
        GPIO line(1, 18);
        EXPECT_TRUE(line.IsValid());
        EXPECT_EQ("/sys/class/gpio/pioB18", line.GetPath());
        EXPECT_EQ("in\n", Read("/sys/class/gpio/pioB18/direction"));
        EXPECT_EQ("none\n", Read("/sys/class/gpio/pioB18/edge"));
    }
    EXPECT_FALSE(Exists("/sys/class/gpio/pioB18"));
    EXPECT_EQ((std::vector<std::string>{"gpio export PB18", "gpio PB18 direction in", "gpio PB18 edge none",
                                        "gpio unexport PB18"}),
              JournalMatching("gpio"));
    EXPECT_EQ("", console.Out() + console.Err());
}

TEST_F(GPIOTest, OutputDrivesTheLineAndAnInputRefusesValues)
{
    GPIO line(0, 2);
    // Direction 1 is an output; the edge of 3 asked for along with it is dropped, as GetEdge
    // shows.
    ASSERT_TRUE(line.Configure(1, 3));
    EXPECT_EQ(0, line.GetEdge()) << "outputs never interrupt";
    EXPECT_TRUE(line.SetValue(1));
    EXPECT_EQ(1, Model().PinLevel(2));
    EXPECT_EQ(1, line.GetValue());
    EXPECT_TRUE(line.SetValue(7)) << "anything but 1 drives low";
    EXPECT_EQ(0, Model().PinLevel(2));

    // Direction 0 is a plain input, which also drops the edge. An interrupting input takes
    // direction 2.
    ASSERT_TRUE(line.Configure(0, 3));
    EXPECT_EQ("none\n", Read("/sys/class/gpio/pioA2/edge"));
    EXPECT_EQ(0, line.GetEdge());
    // The journal's size now serves as the mark, so JournalSince returns just what the refused
    // SetValue wrote.
    const size_t mark = Journal().size();
    EXPECT_FALSE(line.SetValue(1));
    EXPECT_TRUE(JournalSince(mark).empty()) << "an input line is not written";
}

TEST_F(GPIOTest, ValueTheKernelRefusesIsAFailure)
{
    GPIO line(0, 7);
    ASSERT_TRUE(line.Configure(1, 0));
    // The object still takes itself for an output, so SetValue does attempt the write and the
    // refusal comes from the kernel. On a line configured as an input the object itself would
    // refuse first.
    WriteAttributeByHand("/sys/class/gpio/pioA7/direction", "in");
    Console console;
    EXPECT_FALSE(line.SetValue(1));
    EXPECT_EQ("unable to set the gpio value\n", console.Err());
}

TEST_F(GPIOTest, LineLeftExportedByAKilledRunIsTakenOverConfiguredAfreshAndReleased)
{
    // What a run that was killed leaves, and how the new object is made: (port, pin) configures an input,
    // the test output's form configures as asked.
    const struct
    {
        const char* name;
        const char* direction;  // as the killed run left it
        const char* edge;
        bool testOutputForm;
        const char* configured;  // the new object's direction
    } cases[] = {
        {"an LED lit", "high", "none", false, "in"},
        {"the home sensor armed", "in", "both", false, "in"},
        {"the home sensor armed, made an output", "in", "both", true, "out"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExportByHand(50);
        // Writing "high" as a direction makes the line an output that drives high at once, which
        // leaves the LED lit.
        WriteAttributeByHand("/sys/class/gpio/pioB18/direction", c.direction);
        WriteAttributeByHand("/sys/class/gpio/pioB18/edge", c.edge);
        // Marked after the export by hand, so the count of exports below covers the new object
        // alone and must be 0.
        const size_t mark = Journal().size();
        Console console;
        {
            // The two constructors are chosen between here because both have to cope with a line
            // that is already exported.
            std::unique_ptr<GPIO> line(c.testOutputForm ? new GPIO(1, 18, GPIO::kOutput, GPIO::kNoEdge)
                                                        : new GPIO(1, 18));
            EXPECT_TRUE(line->IsValid());
            EXPECT_EQ(std::string(c.configured) + "\n", Read("/sys/class/gpio/pioB18/direction"));
            EXPECT_EQ("none\n", Read("/sys/class/gpio/pioB18/edge"));
            // Driven as its own.
            ASSERT_TRUE(line->Configure(GPIO::kOutput, GPIO::kNoEdge));
            EXPECT_TRUE(line->SetValue(GPIO::kLow));
            EXPECT_EQ(0, Model().PinLevel(50));
        }
        EXPECT_EQ("already used\n", console.Err());
        EXPECT_FALSE(Exists("/sys/class/gpio/pioB18")) << "released with the object";
        const std::vector<std::string> events = JournalMatching("gpio", mark);
        EXPECT_EQ(0, std::count(events.begin(), events.end(), "gpio export PB18"));
        EXPECT_EQ("gpio unexport PB18", events.back());
    }
    // Nothing of the process holds the line any more.
    GPIO next(1, 18);
    EXPECT_TRUE(next.IsValid());
}

// The message is the same as for a line left by a killed run, but here a live object owns the
// line: the second one must stay invalid, and its destructor must not unexport what it never held.
TEST_F(GPIOTest, SecondObjectOnALineLeavesTheOwnersLineAlone)
{
    GPIO owner(3, 16);
    ASSERT_TRUE(owner.Configure(1, 0));
    ASSERT_TRUE(owner.SetValue(1));
    Console console;
    {
        GPIO second(3, 16);
        EXPECT_FALSE(second.IsValid());
    }
    EXPECT_EQ("already used\n", console.Err());
    EXPECT_TRUE(Exists("/sys/class/gpio/pioD16"));
    EXPECT_EQ(1, Model().PinLevel(3 * 32 + 16)) << "the lamp LED stays lit";
    EXPECT_TRUE(owner.SetValue(0));
}

TEST_F(GPIOTest, PinOutOfRangeTouchesNoLine)
{
    Console console;
    {
        // Pins run from 0 to 31, so 32 is the first one refused; unchecked, it would land on pin 0
        // of the next port.
        GPIO line(0, 32);
        EXPECT_FALSE(line.IsValid());
        GPIO output(1, 40, 1, 0);
        EXPECT_FALSE(output.IsValid());
    }
    EXPECT_EQ("wrong gpio pin", console.Out());
    EXPECT_EQ("wrong gpio pin", console.Err());
    EXPECT_TRUE(JournalMatching("gpio").empty());
}

TEST_F(GPIOTest, OperationsOnALineReleasedElsewhereSayNotLockedYet)
{
    Console console;
    {
        GPIO line(0, 7);
        WriteAttributeByHand("/sys/class/gpio/unexport", "7");
        EXPECT_FALSE(line.SetDirection(1));
        EXPECT_FALSE(line.SetEdge(3));
        // A failed read gives 3, which cannot be mistaken for the levels 0 and 1 or for the
        // timeout value 2.
        EXPECT_EQ(3, line.GetValue());
        EXPECT_FALSE(line.Configure(0, 0));
    }
    EXPECT_EQ("not locked yet\nnot locked yet\nnot locked yet\nnot locked yet\nnot used yet\n", console.Err());
}

TEST_F(GPIOTest, BankBeyondTheControllerIsRefusedByTheKernel)
{
    Console console;
    {
        GPIO line(4, 0);
        EXPECT_FALSE(line.IsValid());
    }
    EXPECT_EQ("unable to lock a gpio\n" "not used yet\n", console.Err());
}

TEST_F(GPIOTest, WaitForEdgeOnPlainLinesReturnsTheLevelAtOnce)
{
    GPIO input(0, 9);
    GPIO output(0, 10);
    ASSERT_TRUE(output.Configure(1, 0));
    ASSERT_TRUE(output.SetValue(1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, input.WaitForEdge(5000));
    EXPECT_EQ(1, output.WaitForEdge(5000));
    // One wait of the full 5000 ms would already break this bound of 4 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(GPIOTest, WaitForEdgeTimesOutWithoutLeavingADescriptor)
{
    GPIO sensor(1, 18);
    ASSERT_TRUE(sensor.Configure(2, 3));
    // Counted after Configure, so that a difference at the end can come from the wait alone.
    const int descriptors = OpenDescriptors();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(2, sensor.WaitForEdge(150));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(descriptors, OpenDescriptors());
}

TEST_F(GPIOTest, AStopOfTheDriverWaitsEndsAnEdgeWait)
{
    GPIO sensor(1, 18);
    ASSERT_TRUE(sensor.Configure(2, 3));
    const int descriptors = OpenDescriptors();
    // Nothing turns the pump: no edge comes.
    auto waiting = std::async(std::launch::async, [&sensor] { return sensor.WaitForEdge(10000); });
    // Shows that the wait was really under way; a wait that returned at once would otherwise pass
    // for one ended by the stop.
    ASSERT_EQ(std::future_status::timeout, waiting.wait_for(std::chrono::milliseconds(200)));
    const auto stopped = std::chrono::steady_clock::now();
    StopDelays();
    const std::future_status ended = waiting.wait_for(std::chrono::seconds(2));
    const auto took = std::chrono::steady_clock::now() - stopped;
    // Resumed before the next ASSERT, which returns from the test when it fails: the stop is
    // shared by the whole process and would cut short the waits of later tests.
    ResumeDelays();
    ASSERT_EQ(std::future_status::ready, ended);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(GPIO::kTimedOut, waiting.get());
    EXPECT_EQ(descriptors, OpenDescriptors());
}

TEST_F(GPIOTest, WaitForEdgeReturnsTheLevelAfterTheFlagPasses)
{
    // The pump turns only while the line is waited on, straight to the next edge: each level is read
    // right after its edge, however late the waiting thread gets a processor.
    Model().HoldTime();
    GPIO sensor(1, 18);
    ASSERT_TRUE(sensor.Configure(2, 3));
    // Turn the pump by hand: 400 Hz is 90 degrees per second, the flag lies at 180-200 degrees.
    GPIO enable(0, 2);
    GPIO limit(0, 4);
    ASSERT_TRUE(enable.Configure(1, 0) && enable.SetValue(0));
    ASSERT_TRUE(limit.Configure(1, 0) && limit.SetValue(1));
    // The channel is run without a PWM object. The period goes first, since the kernel refuses a
    // duty cycle longer than the period: 2500000 ns is 400 Hz, and 1250000 ns is half of it.
    WriteAttributeByHand("/sys/class/pwm/pwmchip0/export", "1");
    WriteAttributeByHand("/sys/class/pwm/pwmchip0/pwm1/period", "2500000");
    WriteAttributeByHand("/sys/class/pwm/pwmchip0/pwm1/duty_cycle", "1250000");
    WriteAttributeByHand("/sys/class/pwm/pwmchip0/pwm1/enable", "1");
    ASSERT_TRUE(Model().PumpRunning());

    // Two seconds and then 222 ms of the instrument's time, in slices of the driver's wait.
    EXPECT_EQ(0, sensor.WaitForEdge(5000)) << "onto the flag";
    EXPECT_NEAR(180.0, Model().PumpAngle(), 0.001);
    EXPECT_EQ(1, sensor.WaitForEdge(5000)) << "off the flag";
    EXPECT_NEAR(200.0, Model().PumpAngle(), 0.001);
    // No object owns this channel, so the test has to stop and release it itself.
    WriteAttributeByHand("/sys/class/pwm/pwmchip0/pwm1/enable", "0");
    WriteAttributeByHand("/sys/class/pwm/pwmchip0/unexport", "1");
}
}  // namespace
