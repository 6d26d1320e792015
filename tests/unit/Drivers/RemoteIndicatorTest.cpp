/*
 * Runs a RemoteIndicator on a simulated board and checks what it leaves behind: GPIO lines, lit
 * pins, logged sound tool calls, player processes and log messages. Knob text written before a
 * call sets how the board behaves, and Init must succeed before a lamp can show a code. Sounds
 * play in a child process, so tests note the length of the tool log before a call and then wait
 * for a line added after it. Measurements borrow the LEDs, so they are followed by a check that
 * the earlier code is lit again.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Drivers/Demultiplexer.h"
#include "Drivers/RemoteIndicator.h"
#include "Drivers/SysfsFile.h"
#include "Drivers/SoundFixture.h"
#include "support/LampLines.h"
#include "support/LogCapture.h"
#include "support/Processes.h"
#include "support/SoundTools.h"

namespace
{
using std::chrono::seconds;

const char* const kSetFailed = "RemoteIndicator::SetLEDColors Setting visual or audio failed!";

// A baseline whose returned copy some tests change before Init. The cable length test repeats 10,
// 11, 3.2 and 0.0128 as literals, so a new value here must be carried over there.
RemoteIndicatorSettings Settings()
{
    RemoteIndicatorSettings settings;
    settings.AlertFileName = "alert.wav";
    settings.AlarmFileName = "alarm.wav";
    settings.AlertFileGapBetweenPlay = 100000;
    settings.AlarmFileGapBetweenPlay = 50000;
    settings.LoopCurrentSenseResistance = 10.0F;
    settings.LoopVoltageAmpGain = 11.0F;
    settings.BlueLEDForwardVoltageDrop = 3.2F;
    settings.CableResistancePerFoot = 0.0128F;
    return settings;
}

// The lamp on a simulated board whose aplay plays for 100 ms.
class RemoteIndicatorTest : public SoundFixture
{
protected:
    // Gives the lit pins as one text such as "17 18", so a single comparison also shows that no
    // other lamp pin is lit.
    std::string LitPins() const { return LitLampPins(m_root.Path()); }

    // Pass as from the log length taken before the action, or an older play of the same file would
    // satisfy the wait. A failed ASSERT leaves only this helper, and the calling test runs on.
    void WaitForPlayOf(const std::string& file, size_t from)
    {
        const std::string line = m_tools->PlayLine(file);
        ASSERT_TRUE(WaitUntil([&] { return !m_tools->LinesStartingWith(line, from).empty(); }, seconds(20))) << file;
    }

    LogCapture m_log;
};

TEST_F(RemoteIndicatorTest, InitSetsTheMixerAndClaimsTheSixLinesAsOutputs)
{
    {
        RemoteIndicator lamp;
        ASSERT_TRUE(lamp.Init(Settings()));
        // Comparing the whole tool log also shows that Init starts no sound, since an aplay line
        // would make the lists differ.
        EXPECT_EQ((std::vector<std::string>{"amixer|set|-q|Output Mixer HiFi|unmute|", "amixer|set|-q|Master|95%,95%|"}),
                  m_tools->Lines());
        for (int pin = 16; pin <= 21; ++pin)
        {
            EXPECT_EQ("out\n", Read("/sys/class/gpio/pioD" + std::to_string(pin) + "/direction")) << pin;
        }
        EXPECT_TRUE(m_log.Texts().empty());
    }
    // Released with the lamp.
    EXPECT_FALSE(Exists("/sys/class/gpio/pioD16"));

    // A run that ended without releasing its lines (a kill, a crash) left them exported, as inputs:
    // the lamp takes them over, drives them, and releases them.
    for (const Board::LampLed& led : Board::kLampLeds)
    {
        ASSERT_EQ(SysfsFile::Done, SysfsFile::Write("/sys/class/gpio/export", std::to_string(led.line.Number())));
        const std::string line = "/sys/class/gpio/pioD" + std::to_string(led.line.pin);
        ASSERT_EQ(SysfsFile::Done, SysfsFile::Write(line + "/direction", "in"));
    }
    {
        RemoteIndicator lamp;
        ASSERT_TRUE(lamp.Init(Settings()));
        ASSERT_TRUE(lamp.SetLEDColors(7));
        EXPECT_EQ("18 21", LitPins());
    }
    for (int pin = 16; pin <= 21; ++pin)
    {
        EXPECT_FALSE(Exists("/sys/class/gpio/pioD" + std::to_string(pin))) << pin;
    }

    // A line that a kernel driver or another object of the program holds is not the lamp's to drive.
    WriteKnobs("claimed_lines = PD19\n");
    {
        RemoteIndicator lamp;
        EXPECT_FALSE(lamp.Init(Settings()));
    }
    WriteKnobs("");
    {
        // The same line as pioD21, held until the block ends. One line of the six that cannot be
        // claimed is enough to fail Init.
        GPIO held(3, 21);
        RemoteIndicator lamp;
        EXPECT_FALSE(lamp.Init(Settings()));
        // A lamp whose Init failed refuses codes too; this call makes the single kSetFailed entry
        // counted below.
        EXPECT_FALSE(lamp.SetLEDColors(1));
    }
    EXPECT_EQ(2, m_log.Count("RemoteIndicator::Init Configuring visual or audio failed"));
    EXPECT_EQ(1, m_log.Count(kSetFailed));
}

TEST_F(RemoteIndicatorTest, EachCodeLightsItsLedsAndPlaysItsSoundAfterStoppingThePrevious)
{
    // One lamp serves the whole table, so the order of rows matters: codes 10 and -1 expect pin 21
    // because code 9 lit it just before.
    RemoteIndicator lamp;
    ASSERT_TRUE(lamp.Init(Settings()));
    const struct
    {
        int code;
        bool result;
        const char* lit;
        const char* sound;  // null: none plays
    } cases[] = {
        {0, true, "16 17 18 19 20 21", nullptr},
        {1, true, "17 18", nullptr},
        {2, true, "17 19", "alert.wav"},
        {3, true, "17 20", "alarm.wav"},
        {4, true, "16 18", "alert.wav"},
        {5, true, "16 19", "alert.wav"},
        {5, true, "16 19", "alert.wav"},  // stopped and started anew
        {6, true, "16 20", "alarm.wav"},
        {7, true, "18 21", nullptr},
        {8, true, "19 21", nullptr},
        {9, true, "21", "alert.wav"},
        {10, false, "21", nullptr},  // unknown: the sound ends, the LEDs stay
        {-1, false, "21", nullptr},
    };
    for (const auto& c : cases)
    {
        const std::string name = "code " + std::to_string(c.code);
        const pid_t before = lamp.GetPlayerPid();
        const size_t lines = m_tools->Lines().size();
        const int failures = m_log.Count(kSetFailed);
        EXPECT_EQ(c.result, lamp.SetLEDColors(c.code)) << name;
        EXPECT_EQ(c.lit, LitPins()) << name;
        EXPECT_EQ(c.result ? 0 : 1, m_log.Count(kSetFailed) - failures) << name;
        if (before != -1)
        {
            // The old player must be gone and reaped when the call returns, even for a refused
            // code, or zombies would gather and sounds could overlap.
            EXPECT_TRUE(Processes::IsReapedChild(before)) << name;
        }
        if (c.sound == nullptr)
        {
            EXPECT_EQ(-1, lamp.GetPlayerPid()) << name;
            continue;
        }
        EXPECT_NE(-1, lamp.GetPlayerPid()) << name;
        // For the repeated code 5 the file name stays the same, so the new process id is what
        // shows a fresh start.
        EXPECT_NE(before, lamp.GetPlayerPid()) << name;
        WaitForPlayOf(c.sound, lines);
        EXPECT_EQ(c.sound, lamp.GetSoundFile()) << name;
    }
}

TEST_F(RemoteIndicatorTest, ASoundNameIsPlayedLiterallyAndOnlyAsAFileOfTheSoundDirectory)
{
    char folder[4096];
    ASSERT_NE(nullptr, getcwd(folder, sizeof folder));
    // The touch commands use a relative name, so their file would appear in the working directory.
    // The process id keeps parallel runs apart.
    const std::string injected = std::string(folder) + "/injected-" + std::to_string(getpid());
    // Without a slash this is still a plain file name, yet it holds a semicolon and a $( ) that a
    // shell would act on.
    const std::string hostile = "x; touch injected-" + std::to_string(getpid()) + " $(touch injected-" +
                                std::to_string(getpid()) + ") y.wav";
    const struct
    {
        std::string name;
        bool result;
    } cases[] = {
        {hostile, true}, {"../alarm.wav", false}, {"", false}, {".", false}, {"..", false}, {"sub/alarm.wav", false},
    };
    for (const auto& c : cases)
    {
        RemoteIndicatorSettings settings = Settings();
        settings.AlarmFileName = c.name;
        RemoteIndicator lamp;
        ASSERT_TRUE(lamp.Init(settings));
        const size_t lines = m_tools->Lines().size();
        const int failures = m_log.Count(kSetFailed);
        EXPECT_EQ(c.result, lamp.SetLEDColors(3)) << c.name;
        // The LEDs are set even when the sound name is refused, so a false result here means lit
        // but silent.
        EXPECT_EQ("17 20", LitPins()) << c.name;
        if (c.result)
        {
            WaitForPlayOf(c.name, lines);
            // A shell would have run the commands in the name once the play was over.
            lamp.StopAudio();
        }
        else
        {
            EXPECT_EQ(-1, lamp.GetPlayerPid()) << c.name;
            EXPECT_EQ(1, m_log.Count(kSetFailed) - failures) << c.name;
            EXPECT_TRUE(m_tools->LinesStartingWith("aplay|", lines).empty()) << c.name;
        }
    }
    EXPECT_FALSE(TempRoot::Exists(injected));
}

TEST_F(RemoteIndicatorTest, EachLedIsSensedOnItsOwnInputAboveHalfAVoltAndTheCodeIsShownAgain)
{
    RemoteIndicator lamp;
    ASSERT_TRUE(lamp.Init(Settings()));
    ASSERT_TRUE(lamp.SetLEDColors(7));
    const struct
    {
        const char* knobs;
        // The rows tie LED 0 to input 2 and LED 2 to input 6. At 0.6 V an LED is good and at
        // exactly 0.5 V it is not, so the limit itself does not pass. Valid numbers end at 5,
        // which makes 6 the first one outside.
        int led;
        bool good;
    } cases[] = {
        // A connected lamp: each LED shows on its own input while it alone is lit.
        {"", 0, true},
        {"", 1, true},
        {"", 2, true},
        {"", 3, true},
        {"", 4, true},
        {"", 5, true},
        {"lamp_connected = no\n", 0, false},
        {"lamp_connected = no\n", 5, false},
        // One input held high: only the LED sensed on it is good.
        {"lamp_connected = no\nmux_input_6 = 0.6\n", 2, true},
        {"lamp_connected = no\nmux_input_6 = 0.6\n", 5, false},
        {"lamp_connected = no\nmux_input_2 = 0.6\n", 0, true},
        {"lamp_connected = no\nmux_input_2 = 0.6\n", 1, false},
        {"lamp_connected = no\nmux_input_6 = 0.5\n", 2, false},
        // A number outside the table reads the red water LED's input.
        {"lamp_connected = no\nmux_input_5 = 1\n", 6, true},
    };
    for (const auto& c : cases)
    {
        WriteKnobs(c.knobs);
        EXPECT_EQ(c.good, lamp.LEDIsGood(c.led)) << c.knobs << "LED " << c.led;
        EXPECT_EQ("18 21", LitPins()) << c.knobs << "LED " << c.led;
    }
    // An LED that reads dark is a result, not an error, so the rows that return false must log
    // nothing either.
    EXPECT_TRUE(m_log.Texts().empty());
}

TEST_F(RemoteIndicatorTest, AFailedLedCheckSaysWhereItFailed)
{
    {
        RemoteIndicator lamp;
        ASSERT_TRUE(lamp.Init(Settings()));
        ASSERT_TRUE(lamp.SetLEDColors(1));
        {
            // Another user holds the multiplexer: the check fails, the code is shown again.
            Demultiplexer mux;
            // Holds the multiplexer's pins until the inner block ends. They must be free again for
            // the next check, which has to get as far as reading the voltage.
            ASSERT_TRUE(mux.Init(kBoardMultiplexerPins));
            EXPECT_FALSE(lamp.LEDIsGood(0));
            EXPECT_EQ("17 18", LitPins());
        }
        // No converter to read.
        WriteKnobs("missing = /sys/bus/iio/devices/iio:device0\n");
        EXPECT_FALSE(lamp.LEDIsGood(0));
        EXPECT_EQ("17 18", LitPins());
    }
    // Without its lines the LED cannot be lit, and nothing is shown again.
    RemoteIndicator unready;
    EXPECT_FALSE(unready.LEDIsGood(0));
    // Two entries for each failed check, the lower layer's first. Comparing the whole list also
    // shows that putting code 1 back logged no failure.
    EXPECT_EQ((std::vector<std::string>{"Demultiplexer::Init - Configuring demultiplexer driver GPIO failed!",
                                        "RemoteIndicator::LEDIsGood - demux could not be initialized!",
                                        "Demultiplexer::ReadVoltage failed!",
                                        "RemoteIndicator::LEDIsGood - demux voltage could not be read!",
                                        "RemoteIndicator::SetLEDColors Setting single LED color failed!",
                                        "RemoteIndicator::LEDIsGood - color pair could not be set!"}),
              m_log.Texts());
}

TEST_F(RemoteIndicatorTest, TheLedTestNeedsMoreThanTwoGoodLeds)
{
    RemoteIndicator lamp;
    ASSERT_TRUE(lamp.Init(Settings()));
    ASSERT_TRUE(lamp.SetLEDColors(1));
    const struct
    {
        // With the lamp unplugged, each input held at 1 V makes one LED good: inputs 1, 2 and 6
        // give three, which passes, while 1 and 2 give two, which does not.
        const char* knobs;
        bool result;
    } cases[] = {
        {"", true},
        {"lamp_connected = no\nmux_input_1 = 1\nmux_input_2 = 1\nmux_input_6 = 1\n", true},
        {"lamp_connected = no\nmux_input_1 = 1\nmux_input_2 = 1\n", false},
        {"lamp_connected = no\n", false},
    };
    for (const auto& c : cases)
    {
        WriteKnobs(c.knobs);
        EXPECT_EQ(c.result, lamp.TestLEDs()) << c.knobs;
        EXPECT_EQ("17 18", LitPins()) << c.knobs;
    }
}

TEST_F(RemoteIndicatorTest, TheCableLengthComesFromTheLoopInSinglePrecisionAndTheCodeComesBack)
{
    {
        // A loop whose length comes out otherwise in double precision.
        WriteKnobs("sound_play_ms = 100\nlamp_led_voltage = 0.8\nlamp_loop_voltage = 1.1\n");
        RemoteIndicator lamp;
        ASSERT_TRUE(lamp.Init(Settings()));
        ASSERT_TRUE(lamp.SetLEDColors(3));
        float feet = -1.0F;
        const size_t lines = m_tools->Lines().size();
        ASSERT_TRUE(lamp.CalculateCableLength(feet));
        // The voltages as the board ADC gives them: millivolts times 1.024 / 1024.
        const float sense = 800 * 1.024F / 1024;
        const float loop = 1100 * 1.024F / 1024;
        // Worked through: 0.8 V over 10 ohms is 0.08 A. The loop's 1.1 V times 11 is 12.1 V, less
        // the LED's 3.2 V leaves 8.9 V, so the cable has 111.25 ohms, or about 8691 feet at 0.0128
        // ohms per foot.
        const float current = sense / 10.0F;
        const float expected = ((11.0F * loop - 3.2F) / current) / 0.0128F;
        // Exact equality is intended: the expected value uses float operands in a fixed order, and
        // a step done in double could change its last bits.
        EXPECT_EQ(expected, feet);
        EXPECT_EQ("17 20", LitPins());
        WaitForPlayOf("alarm.wav", lines);
        EXPECT_TRUE(m_log.Texts().empty());
    }

    // No loop current, or nothing to divide by: no length, and the code is shown again.
    const struct
    {
        const char* name;
        const char* knobs;
        // In the formula above a zero here would make the current infinite and the length 0, which
        // looks like a real reading. A zero perFoot would make the length infinite.
        float senseResistance;
        float perFoot;
    } cases[] = {
        {"lamp not connected", "lamp_connected = no\n", 10.0F, 0.0128F},
        {"no sense resistance", "", 0.0F, 0.0128F},
        {"no cable resistance", "", 10.0F, 0.0F},
    };
    for (const auto& c : cases)
    {
        WriteKnobs(c.knobs);
        RemoteIndicatorSettings settings = Settings();
        settings.LoopCurrentSenseResistance = c.senseResistance;
        settings.CableResistancePerFoot = c.perFoot;
        RemoteIndicator lamp;
        ASSERT_TRUE(lamp.Init(settings));
        ASSERT_TRUE(lamp.SetLEDColors(7));
        float feet = -1.0F;
        EXPECT_FALSE(lamp.CalculateCableLength(feet)) << c.name;
        // On failure the caller's variable keeps its old value; -1 serves as a marker because no
        // real length is negative.
        EXPECT_EQ(-1.0F, feet) << c.name;
        EXPECT_EQ("18 21", LitPins()) << c.name;
        EXPECT_EQ(1, m_log.Count("RemoteIndicator::CalculateCableLength failed!")) << c.name;
        // Each row expects exactly one entry, so the next must start with an empty log.
        m_log.Clear();
    }
}

TEST_F(RemoteIndicatorTest, ARestartPlaysTheCodesSoundAgainAndACodeWithoutOneHasNothingToRestart)
{
    RemoteIndicator lamp;
    ASSERT_TRUE(lamp.Init(Settings()));
    ASSERT_TRUE(lamp.SetLEDColors(6));
    const pid_t first = lamp.GetPlayerPid();
    const size_t lines = m_tools->Lines().size();
    EXPECT_TRUE(lamp.RestartAudio());
    EXPECT_TRUE(Processes::IsReapedChild(first));
    WaitForPlayOf("alarm.wav", lines);
    ASSERT_TRUE(lamp.SetLEDColors(1));
    // SetLEDColors(1) has already ended the alarm, and the refused restart must not bring it back.
    EXPECT_FALSE(lamp.RestartAudio());
    EXPECT_EQ(-1, lamp.GetPlayerPid());
}
}  // namespace
