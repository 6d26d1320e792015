/*
 * Runs Codec against the real ALSA library, with a configuration file that replaces the mixer by a
 * test plugin and the sound card by a file. The suite setup writes that file, points ALSA to it
 * and fetches the plugin's state, which the tests then change to cause failures and read to see
 * what Codec did. Printed text is captured from stdout, and played sound is read back as raw
 * samples. The tone tests at the end need none of this and call GenerateTone directly.
 */
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cycletool/Codec.h"
#include "support/StreamCapture.h"
#include "support/TempRoot.h"
#include "cycletool/Codec/TestMixerState.h"

namespace
{
bool g_failMixerClose = false;
}  // namespace

// Linked in place of the library's snd_mixer_close (see tests.cmake): closes for real, then reports a
// failure when the test asks for one.
extern "C" int __real_snd_mixer_close(snd_mixer_t* mixer);
extern "C" int __wrap_snd_mixer_close(snd_mixer_t* mixer)
{
    // The real close comes first even when a failure is to be reported, so the handle is released
    // and the plugin's count of closes stays right.
    const int result = __real_snd_mixer_close(mixer);
    return g_failMixerClose ? -EIO : result;
}

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the sample at an index counted in samples, not bytes, low byte first: the bytes 00 C0 give
// 0xC000, which is -16384 as a signed value.
int16_t Sample(const Bytes& bytes, size_t index)
{
    return static_cast<int16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Every test runs the real library on the configuration written here, never on the machine's.
class CodecTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_root = new TempRoot;
        // The default mixer is the test plugin. The default PCM writes the raw frames to the
        // played file and passes them on to the null device, so no sound hardware is needed.
        TempRoot::WriteText(*s_root / "/asound.conf",
                            "ctl_type.codec_test_mixer { lib \"" CODEC_TEST_MIXER_PLUGIN "\" }\n"
                            "ctl.default { type codec_test_mixer }\n"
                            "pcm.default {\n"
                            "  type file\n"
                            "  slave { pcm { type null } }\n"
                            "  file \"" + PlayedPath() + "\"\n"
                            "  format raw\n"
                            "}\n");
        // Must be set before the first ALSA call of the suite, because the library finds its
        // configuration through this variable when it loads it.
        ASSERT_EQ(setenv("ALSA_CONFIG_PATH", (*s_root / "/asound.conf").c_str(), 1), 0);
        // The library loads the same object by the same path, so this is the plugin's own state.
        s_plugin = dlopen(CODEC_TEST_MIXER_PLUGIN, RTLD_NOW);
        ASSERT_NE(s_plugin, nullptr) << dlerror();
        s_mixer = static_cast<TestMixerState*>(dlsym(s_plugin, TEST_MIXER_STATE_SYMBOL));
        ASSERT_NE(s_mixer, nullptr);
    }

    static void TearDownTestSuite()
    {
        snd_config_update_free_global();
        if (s_plugin != nullptr)
        {
            dlclose(s_plugin);
        }
        delete s_root;
    }

    void SetUp() override
    {
        // s_mixer stays null when the suite setup stops early; the fatal check then ends the test
        // before the state is written through it.
        ASSERT_NE(s_mixer, nullptr);
        *s_mixer = TestMixerState{1, 1, 0, 0, 255, 0, 0, 0, {0, 0}, {9, 9}};
        g_failMixerClose = false;
        // A file left by an earlier test would otherwise look like sound played by this one.
        std::remove(PlayedPath().c_str());
    }

    static std::string PlayedPath() { return *s_root / "/played.raw"; }

    // What op printed; op's result in result.
    template <typename Operation>
    static std::string Printed(Operation op, bool& result)
    {
        StreamCapture out(STDOUT_FILENO);
        result = op();
        return out.Text();
    }

    // Shared by the tests of the suite. s_mixer points into the object that s_plugin keeps loaded,
    // so it is not valid after the dlclose in the teardown.
    static TempRoot* s_root;
    static void* s_plugin;
    static TestMixerState* s_mixer;
};

TempRoot* CodecTest::s_root = nullptr;
void* CodecTest::s_plugin = nullptr;
TestMixerState* CodecTest::s_mixer = nullptr;

TEST_F(CodecTest, UnmuteTurnsBothSwitchesOn)
{
    Codec codec;
    // Starts as the opposite of the expected result, so the check can't pass on the initial value.
    bool result = false;
    EXPECT_EQ(Printed([&] { return codec.Unmute(); }, result), "");
    EXPECT_TRUE(result);
    EXPECT_EQ(s_mixer->switches[0], 1);
    EXPECT_EQ(s_mixer->switches[1], 1);
    EXPECT_EQ(s_mixer->opens, 1);
    EXPECT_EQ(s_mixer->closes, 1);
}

TEST_F(CodecTest, SetVolumeSetsTheSelectedChannelsToTheirShareOfTheMaximum)
{
    struct Case
    {
        long maximum;
        int selector;
        unsigned percent;
        long left;
        long right;
    };
    // Selector 0 is left, 2 is both, and the others here, 1, 7 and -1, mean right. The share is
    // cut to a whole number: 50 percent of 255 is 127.5 and gives 127, 1 percent gives 2. An
    // unselected channel keeps the 9 it starts with.
    const Case cases[] = {
        {255, 0, 50, 127, 9}, {255, 1, 50, 9, 127}, {255, 7, 100, 9, 255}, {255, -1, 1, 9, 2},
        {255, 2, 100, 255, 255}, {255, 2, 0, 0, 0}, {100, 2, 33, 33, 33}, {1000, 0, 99, 990, 9},
    };
    for (const Case& c : cases)
    {
        // Resets volumes and counters, which would otherwise carry over from the case before.
        SetUp();
        s_mixer->volumeMax = c.maximum;
        Codec codec;
        bool result = false;
        EXPECT_EQ(Printed([&] { return codec.SetVolume(c.selector, c.percent); }, result), "");
        EXPECT_TRUE(result);
        EXPECT_EQ(s_mixer->volumes[0], c.left) << c.selector << " " << c.percent;
        EXPECT_EQ(s_mixer->volumes[1], c.right) << c.selector << " " << c.percent;
        EXPECT_EQ(s_mixer->closes, s_mixer->opens);
    }
}

TEST_F(CodecTest, APercentAboveOneHundredFailsWithoutTouchingTheMixer)
{
    Codec codec;
    bool result = true;
    EXPECT_EQ(Printed([&] { return codec.SetVolume(2, 101); }, result), "Codec::SetVolume failed!\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(s_mixer->opens, 0);
    EXPECT_EQ(s_mixer->volumes[0], 9);
}

TEST_F(CodecTest, EachMixerFailureFailsTheOperationWithItsTextAndClosesTheMixer)
{
    struct Case
    {
        const char* what;
        void (*arrange)(TestMixerState&);
    };
    const Case faults[] = {
        {"missing switch", [](TestMixerState& s) { s.hasSwitch = 0; }},
        {"missing volume", [](TestMixerState& s) { s.hasVolume = 0; }},
        {"failed load", [](TestMixerState& s) { s.failList = 1; }},
        {"failed close", [](TestMixerState&) { g_failMixerClose = true; }},
    };
    for (const Case& fault : faults)
    {
        SetUp();
        fault.arrange(*s_mixer);
        Codec codec;
        bool unmuted = true;
        const std::string unmuteText = Printed([&] { return codec.Unmute(); }, unmuted);
        bool set = true;
        const std::string volumeText = Printed([&] { return codec.SetVolume(0, 50); }, set);

        // Unmute needs just the switch and SetVolume just the volume, so each survives the loss of
        // the other's control; a failed load or close hits both.
        const bool unmuteFails = std::strcmp(fault.what, "missing volume") != 0;
        const bool volumeFails = std::strcmp(fault.what, "missing switch") != 0;
        EXPECT_EQ(unmuted, !unmuteFails) << fault.what;
        EXPECT_EQ(unmuteText, unmuteFails ? "Codec::Unmute failed!\n" : "") << fault.what;
        EXPECT_EQ(set, !volumeFails) << fault.what;
        EXPECT_EQ(volumeText, volumeFails ? "Codec::SetVolume failed!\n" : "") << fault.what;
        // One open and one close for each of the two operations, whether it failed or not.
        EXPECT_EQ(s_mixer->opens, 2) << fault.what;
        EXPECT_EQ(s_mixer->closes, 2) << fault.what;
    }
}

TEST_F(CodecTest, AnInvalidCodecFailsEveryOperationWithoutTouchingTheDevices)
{
    Codec codec(false);
    bool result = true;
    EXPECT_EQ(Printed([&] { return codec.Unmute(); }, result), "Codec::Unmute failed!\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(Printed([&] { return codec.SetVolume(0, 50); }, result), "Codec::SetVolume failed!\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(Printed([&] { return codec.Play(); }, result), "Codec::Play failed!\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(s_mixer->opens, 0);
    EXPECT_EQ(s_mixer->writes, 0);
    EXPECT_FALSE(TempRoot::Exists(PlayedPath()));
}

TEST_F(CodecTest, PlayRunsTheSweepToTheEndOnTheNullDevice)
{
    Codec codec;
    bool result = false;
    const std::vector<std::string> lines = Lines(Printed([&] { return codec.Play(); }, result));
    EXPECT_TRUE(result);

    // 128 frames at 18000 Hz last 7111 us: 5000000 / 7111 = 703 periods of 512 bytes.
    ASSERT_EQ(lines.size(), 3U + 2 * 703);
    EXPECT_EQ(lines[0], "period size = 128 frames");
    // The size itself is left open. The fixed parts take 14 and 7 characters, so more than 21
    // means that something stands between them.
    EXPECT_TRUE(lines[1].rfind("buffer size = ", 0) == 0 && lines[1].size() > 21 &&
                lines[1].compare(lines[1].size() - 7, 7, " frames") == 0)
        << lines[1];
    EXPECT_EQ(lines[2], "the size:val:loops are 512:7111:703");
    for (int period = 0; period < 703; ++period)
    {
        // The loop number counts down from 702 to 0. The frequency printed is already the next
        // one: the first period plays at 500 Hz and prints 550, the last plays at 35600 and prints
        // 35650.
        ASSERT_EQ(lines[3 + 2 * period], "the return_code:loop are 128:" + std::to_string(702 - period));
        ASSERT_EQ(lines[4 + 2 * period], "the frequency is " + std::to_string(550 + 50 * period));
    }

    // The played periods reach the device whole: each starts at phase 0 with the sample 0; the first,
    // at 500 Hz (36 samples a period), peaks a quarter period in.
    const Bytes played = ReadFile(PlayedPath());
    ASSERT_EQ(played.size(), 703U * 512);
    for (size_t period = 0; period < 703; ++period)
    {
        ASSERT_EQ(Sample(played, period * 256), 0) << period;
    }
    // The tone begins at -pi, so it swings down first: sample 9 of 36 is the low peak and sample
    // 27 the high one, which may fall one short of 16384.
    EXPECT_EQ(Sample(played, 9), -16384);
    EXPECT_GE(Sample(played, 27), 16383);
}

TEST(CodecToneTest, EachToneStartsAtZeroAndSwingsSixteenThousandThreeHundredEightyFourEitherWay)
{
    Codec codec;
    for (double frequency : {500.0, 550.0, 1000.0, 4500.0, 35600.0})
    {
        int16_t samples[720];
        double phase = 0.0;
        ASSERT_TRUE(codec.GenerateTone(samples, 720, frequency, &phase));
        EXPECT_EQ(samples[0], 0) << frequency;
        int low = 0;
        int high = 0;
        for (int16_t sample : samples)
        {
            low = std::min<int>(low, sample);
            high = std::max<int>(high, sample);
        }
        EXPECT_GE(low, -16384) << frequency;
        EXPECT_LE(high, 16384) << frequency;
        // Samples needn't hit the peaks exactly. At 1000 Hz there are 18 a period, the nearest
        // lies 10 degrees off, and the swing is about 2 * 16135 = 32270.
        EXPECT_GE(high - low, 32000) << frequency;
    }
    // 4500 Hz: four samples a period, from -pi in quarter turns.
    int16_t quarter[4];
    double phase = 0.0;
    ASSERT_TRUE(codec.GenerateTone(quarter, 4, 4500.0, &phase));
    EXPECT_EQ(quarter[0], 0);
    EXPECT_EQ(quarter[1], -16384);
    EXPECT_EQ(quarter[3], 16383);
}

TEST(CodecToneTest, ThePhaseCarriesTheToneOnFromCallToCall)
{
    Codec codec;
    int16_t whole[100];
    double phase = 0.0;
    ASSERT_TRUE(codec.GenerateTone(whole, 100, 700.0, &phase));
    const double after = phase;
    EXPECT_GE(after, 0.0);
    EXPECT_LT(after, 1.0 / 700.0);

    int16_t parts[100];
    // A period at 700 Hz is about 25.7 samples, so the cut after 37 falls inside one, and the
    // second call can match only by starting from the phase the first one left.
    phase = 0.0;
    ASSERT_TRUE(codec.GenerateTone(parts, 37, 700.0, &phase));
    ASSERT_TRUE(codec.GenerateTone(parts + 37, 63, 700.0, &phase));
    EXPECT_EQ(std::memcmp(whole, parts, sizeof whole), 0);
    EXPECT_EQ(phase, after);

    // Nothing to make: nothing written, the phase as it was.
    int16_t untouched[2] = {123, 456};
    for (int count : {0, -5})
    {
        // Far beyond one period of 1/700 s, so wrapping the phase would show as well as advancing
        // it.
        phase = 0.25;
        EXPECT_TRUE(codec.GenerateTone(untouched, count, 700.0, &phase));
        EXPECT_EQ(phase, 0.25);
        EXPECT_EQ(untouched[0], 123);
    }
    EXPECT_FALSE(codec.GenerateTone(nullptr, 4, 700.0, &phase));
    EXPECT_FALSE(codec.GenerateTone(untouched, 2, 700.0, nullptr));
}
}  // namespace
