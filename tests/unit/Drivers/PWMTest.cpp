/*
 * Drives the PWM channel object against the simulated chip, whose channels are 0 to 3.
 * Construction exports the channel, configuring it writes period, duty cycle and enable, and
 * destruction disables and unexports it; the tests compare sysfs, the model and the journal at
 * each stage. Scopes inside the tests decide when a destructor runs, and the console is read after
 * them so that its messages are included. The final switch-off cannot be undone within a process,
 * so it is tested in a forked child.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Drivers/InstrumentFixture.h"
#include "Drivers/PWM.h"
#include "Drivers/SysfsFile.h"
#include "support/WaitUntil.h"

namespace
{
using PWMTest = InstrumentFixture;

// What a run that was killed wrote, behind the driver's back.
void WriteByHand(const std::string& path, const std::string& text)
{
    // A failure here returns from this helper alone, not from the test, so the path is added to
    // the message to show which write it was.
    ASSERT_EQ(SysfsFile::Done, SysfsFile::Write(path, text)) << path;
}

// A request in hertz and percent, with the nanosecond values that sysfs must show after it.
struct Setting
{
    float frequency;
    float duty;
    const char* period;
    const char* dutyCycle;
};

TEST_F(PWMTest, ConfigureWritesPeriodAndDutyInNanoseconds)
{
    // The period is 1000000000 / frequency: 1600 Hz gives 625000 ns, and 50 % of that is 312500.
    // The last three rows are out of range and get clamped: 102.5 % to 100, -2.5 % to 0, and 0.5
    // Hz to 1 Hz, hence the period of a full second.
    const Setting settings[] = {
        {1000.0f, 50.0f, "1000000", "500000"},  {1600.0f, 50.0f, "625000", "312500"},
        {640.0f, 50.0f, "1562500", "781250"},   {1000.0f, 102.5f, "1000000", "1000000"},
        {1000.0f, -2.5f, "1000000", "0"},       {0.5f, 50.0f, "1000000000", "500000000"},
    };
    for (const Setting& setting : settings)
    {
        SCOPED_TRACE(std::to_string(setting.frequency) + " Hz " + std::to_string(setting.duty) + " %");
        // Made anew for each row; its destructor releases channel 1, without which the next row's
        // object would be refused as a second owner.
        PWM channel(1);
        ASSERT_TRUE(channel.Configure(setting.frequency, setting.duty));
        EXPECT_EQ(std::string(setting.period) + "\n", Read("/sys/class/pwm/pwmchip0/pwm1/period"));
        EXPECT_EQ(std::string(setting.dutyCycle) + "\n", Read("/sys/class/pwm/pwmchip0/pwm1/duty_cycle"));
        EXPECT_EQ("1\n", Read("/sys/class/pwm/pwmchip0/pwm1/enable"));
    }
}

TEST_F(PWMTest, ReconfiguringDisablesZeroesTheDutyAndEnablesLast)
{
    PWM channel(0, 1000.0f, 50.0f);
    ASSERT_TRUE(channel.IsValid());
    const size_t mark = Journal().size();
    // Changing the duty cycle alone still goes through the full sequence. The duty cycle is zeroed
    // before the period is written because the kernel refuses a period shorter than the current
    // duty cycle; enabling last keeps the output off until both values are in place. 25 % of
    // 1000000 ns is 250000.
    ASSERT_TRUE(channel.SetDutyCycle(25.0f));
    EXPECT_EQ((std::vector<std::string>{"pwm 0 enable 0", "pwm 0 duty_cycle 0", "pwm 0 period 1000000",
                                        "pwm 0 duty_cycle 250000", "pwm 0 enable 1"}),
              JournalMatching("pwm", mark));
    EXPECT_FLOAT_EQ(25.0f, channel.GetDutyCycle());
}

TEST_F(PWMTest, StoredValuesAreClamped)
{
    PWM channel(2);
    channel.StoreFrequency(0.5f);
    EXPECT_FLOAT_EQ(1.0f, channel.GetFrequency());
    // The upper limit of 1e8 Hz is a period of 10 ns; the lower one of 1 Hz is a full second.
    channel.StoreFrequency(2e8f);
    EXPECT_FLOAT_EQ(1e8f, channel.GetFrequency());
    channel.StoreDutyCycle(150.0f);
    EXPECT_FLOAT_EQ(100.0f, channel.GetDutyCycle());
    channel.StoreDutyCycle(-1.0f);
    EXPECT_FLOAT_EQ(0.0f, channel.GetDutyCycle());
}

TEST_F(PWMTest, ChannelBeyondTheChipIsRejectedAndTouchesNothing)
{
    // Channel 0 is in use: a rejected object must not reach it through the number it keeps.
    PWM emitter(0, 1000.0f, 30.0f);
    const size_t mark = Journal().size();
    Console console;
    {
        // The chip has four channels, so 4 is the first number out of range. Every operation on
        // the rejected object must fail by itself, since callers may go on using it.
        PWM wrong(4);
        EXPECT_FALSE(wrong.IsValid());
        EXPECT_FALSE(wrong.IsExported());
        EXPECT_FALSE(wrong.Enable(false));
        EXPECT_FALSE(wrong.Enable(true));
        EXPECT_FALSE(wrong.IsEnabled());
        EXPECT_FALSE(wrong.Configure(500.0f, 10.0f));
        EXPECT_FALSE(wrong.SetDutyCycle(0.0f));
        EXPECT_FALSE(wrong.Export());
        EXPECT_FALSE(wrong.Unexport());
        PWM wrongToo(7, 1000.0f, 50.0f);
        EXPECT_FALSE(wrongToo.IsValid());
    }
    EXPECT_EQ("not locked yet\nnot locked yet\n", console.Out());
    // Configure and SetDutyCycle each add "not locked yet" followed by "unable to set pwm
    // frequency"; the last line is from the second object's constructor.
    EXPECT_EQ("wrong pwm channel\nnot locked yet\nnot locked yet\nunable to set pwm frequency\nnot locked yet\n"
              "unable to set pwm frequency\nwrong pwm channel\nnot used yet\nwrong pwm channel\n",
              console.Err());
    EXPECT_EQ(std::vector<std::string>{}, JournalSince(mark));
    EXPECT_TRUE(Model().Pwm(0).enabled) << "the LED stays on";
    // 30 % of 1000000 ns, untouched by the 0 % and 10 % asked of the rejected object.
    EXPECT_EQ("300000\n", Read("/sys/class/pwm/pwmchip0/pwm0/duty_cycle"));
}

TEST_F(PWMTest, AChannelThatNeverHadAPeriodSwitchesOffAndIsReleased)
{
    // The kernel refuses "0" to enable there, as it refuses "0" to duty_cycle.
    {
        PWM fresh(3);
        ASSERT_TRUE(fresh.IsValid());
        // The refused write still counts as success, because the channel is off, which is what was
        // asked. Were it a failure, the destructor would leave the channel exported.
        EXPECT_TRUE(fresh.Enable(false));
        EXPECT_FALSE(fresh.IsEnabled());
    }
    EXPECT_FALSE(Exists("/sys/class/pwm/pwmchip0/pwm3"));
    PWM next(3);
    EXPECT_TRUE(next.IsValid());
}

TEST_F(PWMTest, UnreadableChannelCountRejectsEveryChannel)
{
    // Without the count file the number of channels reads as 0, so even channel 0 is out of range.
    Restart("missing = /sys/class/pwm/pwmchip0/npwm\n");
    EXPECT_EQ(0u, PWM::GetNpwm());
    Console console;
    PWM channel(0);
    EXPECT_FALSE(channel.IsValid());
    EXPECT_EQ("wrong pwm channel\n", console.Err());
}

TEST_F(PWMTest, SecondObjectOnAChannelLeavesTheOwnerRunning)
{
    PWM owner(3, 1000.0f, 100.0f);
    ASSERT_TRUE(owner.IsValid());
    Console console;
    {
        // Its destructor runs at the end of this scope and must neither disable nor unexport a
        // channel that belongs to the owner.
        PWM second(3);
        EXPECT_FALSE(second.IsValid());
    }
    EXPECT_EQ("already used\n", console.Err());
    EXPECT_TRUE(Model().Pwm(3).enabled);
    EXPECT_TRUE(Exists("/sys/class/pwm/pwmchip0/pwm3"));
}

// Each case exports channel 1 by hand, lets a new object take it over and follows it to its
// release. Unlike a channel owned by a live object, a left one is accepted, though the message is
// the same.
TEST_F(PWMTest, ChannelLeftExportedByAKilledRunIsSwitchedOffTakenOverAndReleased)
{
    const struct
    {
        const char* name;
        std::vector<std::string> left;  // attribute and text, as the killed run wrote them
        bool configured;                // made with a frequency and a duty cycle
    } cases[] = {
        {"running", {"period", "625000", "duty_cycle", "312500", "enable", "1"}, false},
        {"running, made anew", {"period", "625000", "duty_cycle", "312500", "enable", "1"}, true},
        // The kernel refuses even "0" to enable there: the channel is off all the same.
        {"never given a period", {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteByHand("/sys/class/pwm/pwmchip0/export", "1");
        // The list holds pairs of attribute and text: six entries give i = 0, 2 and 4. Comparing i
        // + 1 with the size also keeps an empty list from being read.
        for (size_t i = 0; i + 1 < c.left.size(); i += 2)
        {
            WriteByHand("/sys/class/pwm/pwmchip0/pwm1/" + c.left[i], c.left[i + 1]);
        }
        // Marked after the writes by hand, so the journal entries compared below are the new
        // object's own.
        const size_t mark = Journal().size();
        Console console;
        {
            std::unique_ptr<PWM> channel(c.configured ? new PWM(1, 1000.0f, 50.0f) : new PWM(1));
            EXPECT_TRUE(channel->IsValid());
            // Taken before the Configure below, so the list shows what construction alone wrote.
            const std::vector<std::string> events = JournalMatching("pwm", mark);
            if (c.configured)
            {
                EXPECT_EQ((std::vector<std::string>{"pwm 1 enable 0", "pwm 1 duty_cycle 0", "pwm 1 period 1000000",
                                                    "pwm 1 duty_cycle 500000", "pwm 1 enable 1"}),
                          events);
            }
            else
            {
                EXPECT_FALSE(Model().Pwm(1).enabled) << "off until its owner configures it";
                // A running channel is switched off by one write. For the one without a period no
                // entry is expected, as the kernel refuses the write.
                EXPECT_EQ(c.left.empty() ? std::vector<std::string>{} : std::vector<std::string>{"pwm 1 enable 0"},
                          events);
                // Driven as its own.
                EXPECT_TRUE(channel->Configure(1600.0f, 50.0f));
                EXPECT_EQ("625000\n", Read("/sys/class/pwm/pwmchip0/pwm1/period"));
            }
            EXPECT_TRUE(Model().Pwm(1).enabled);
        }
        EXPECT_EQ("already used\n", console.Err());
        EXPECT_FALSE(Model().Pwm(1).enabled);
        EXPECT_FALSE(Exists("/sys/class/pwm/pwmchip0/pwm1")) << "released with the object";
        EXPECT_EQ(0u, JournalMatching("pwm export", mark).size());
    }
    // Nothing of the process holds the channel any more.
    PWM next(1);
    EXPECT_TRUE(next.IsValid());
}

TEST_F(PWMTest, ChannelIsDisabledAndReleasedWithTheObject)
{
    {
        PWM channel(1, 1000.0f, 50.0f);
        ASSERT_TRUE(Model().Pwm(1).enabled);
    }
    EXPECT_FALSE(Model().Pwm(1).enabled);
    EXPECT_FALSE(Exists("/sys/class/pwm/pwmchip0/pwm1"));
}

TEST_F(PWMTest, ChannelWhoseDisableFailsStaysExported)
{
    Console console;
    {
        PWM channel(1, 1000.0f, 50.0f);
        // Taken away while the channel runs, so it is the destructor's disable that fails. It then
        // skips the unexport, and the channel stays visible.
        WriteKnobs("missing = /sys/class/pwm/pwmchip0/pwm1/enable\n");
    }
    EXPECT_EQ("unable to enable a pwm\n", console.Err());
    EXPECT_TRUE(Exists("/sys/class/pwm/pwmchip0/pwm1"));
}

// A program that ends at once switches every channel off; a device thread that is about to switch the
// valve on must not turn it on again before the process has gone. In a child process, since nothing is
// switched on after that in the process that does it.
TEST_F(PWMTest, NoChannelIsSwitchedOnAfterTheFinalSwitchOff)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        PWM valve(3, 1000.0f, 100.0f);
        std::atomic<bool> ended{false};
        std::atomic<int> attempts{0};
        std::atomic<int> attemptsAfterTheEnd{0};
        std::thread device([&] {
            while (attemptsAfterTheEnd < 20)
            {
                // Read before the call, so an attempt counts as late only if it began after
                // DisableEveryChannel had returned. Read afterwards, it could count a call that
                // was already under way at that moment.
                const bool afterTheEnd = ended;
                valve.Enable(true);
                ++(afterTheEnd ? attemptsAfterTheEnd : attempts);
            }
        });
        // The switch-off must meet a thread that is already switching the channel on; without this
        // wait it could come before the first attempt and prove nothing.
        const bool running = WaitUntil([&] { return attempts > 0; }, std::chrono::seconds(10));
        PWM::DisableEveryChannel();
        ended = true;
        device.join();
        // _exit runs no destructors, so the channel stays exported and the parent can still read
        // its enable file. The codes are tested in order, so a missing channel is reported as 2
        // even if later steps failed as well.
        _exit(!valve.IsValid() ? 2 : !running ? 3 : valve.Enable(true) ? 4 : 0);
    }
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, so a child that hangs is killed and
    // reaped after 30 seconds instead of blocking the whole run.
    const bool done = WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(30));
    if (!done)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(done) << "the child never ended";
    // The exit code has a meaning only if the child exited by itself, not when a signal ended it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "2: no channel, 3: never switched on, 4: switched on after the end";
    EXPECT_EQ("0\n", Read("/sys/class/pwm/pwmchip0/pwm3/enable"));
}

TEST_F(PWMTest, OperationsOnAChannelReleasedElsewhereSayNotLockedYet)
{
    Console console;
    {
        PWM channel(2);
        // Unexported without the object, which still believes that it holds the channel.
        const int fd = Platform::Get().Open("/sys/class/pwm/pwmchip0/unexport", O_WRONLY);
        ASSERT_EQ(1, Platform::Get().Write(fd, "2", 1));
        Platform::Get().Close(fd);
        EXPECT_FALSE(channel.Enable(true));
        EXPECT_FALSE(channel.IsEnabled());
        EXPECT_FALSE(channel.Configure(1000.0f, 50.0f));
    }
    // The destructor's disable finds the channel gone too, and so leaves it.
    EXPECT_EQ("not locked yet\nnot locked yet\n", console.Out());
    // Enable adds the first line, and Configure the other two.
    EXPECT_EQ("not locked yet\nnot locked yet\nunable to set pwm frequency\n", console.Err());
}
}  // namespace
