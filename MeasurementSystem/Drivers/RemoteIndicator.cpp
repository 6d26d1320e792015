/*
 * Turns a colour code into LED levels and a sound through one table, and uses the same LEDs to
 * test the lamp and measure its cable. Init comes first: it sets m_valid, without which no LED is
 * written. SetLEDColors remembers the code in m_colorCode and its sound in m_soundFile. The LED
 * check and the cable measurement change the LEDs, read volts through a Demultiplexer and then
 * call SetLEDColors again, so the code's sound starts over each time.
 */
#include "Drivers/RemoteIndicator.h"

#include <cmath>
#include <new>

#include "Drivers/Demultiplexer.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Platform/BoardWiring.h"
#include "Platform/Platform.h"

namespace
{
// LED numbers of the single-LED operations, as the board's wiring numbers them.
enum Led
{
    // The values serve both as bit positions in a levels mask and as indexes into
    // Board::kLampLeds, so the order here must match that table.
    kBlueAnalyzer,
    kAmberAnalyzer,
    kRedAnalyzer,
    kBlueWater,
    kAmberWater,
    kRedWater,
};

constexpr unsigned Lit(Led led)
{
    return 1U << led;
}

static_assert(sizeof Board::kLampLeds / sizeof Board::kLampLeds[0] == RemoteIndicator::kLedCount,
              "one line per LED");

// A number outside 0-5 reads the red water LED's input.
int SenseInput(int led)
{
    return Board::kLampLeds[led >= 0 && led < RemoteIndicator::kLedCount ? led : kRedWater].checkInput;
}
constexpr float kLitVolts = 0.5F;

// Both blue LEDs: the loop is measured through them.
constexpr int kBothBlueCode = 1;

enum class Sound
{
    None,
    Alert,
    Alarm,
};

struct ColorCode
{
    // Bit n is LED n: blue analyzer with amber water is bits 0 and 4, so 17.
    unsigned leds;
    Sound sound;
};

// The row index is the colour code, so rows cannot be moved; kBothBlueCode relies on row 1 being
// the two blue LEDs.
const ColorCode kColorCodes[] = {
    {Lit(kBlueAnalyzer) | Lit(kAmberAnalyzer) | Lit(kRedAnalyzer) | Lit(kBlueWater) | Lit(kAmberWater) |
         Lit(kRedWater),
     Sound::None},
    {Lit(kBlueAnalyzer) | Lit(kBlueWater), Sound::None},
    {Lit(kBlueAnalyzer) | Lit(kAmberWater), Sound::Alert},
    {Lit(kBlueAnalyzer) | Lit(kRedWater), Sound::Alarm},
    {Lit(kAmberAnalyzer) | Lit(kBlueWater), Sound::Alert},
    {Lit(kAmberAnalyzer) | Lit(kAmberWater), Sound::Alert},
    {Lit(kAmberAnalyzer) | Lit(kRedWater), Sound::Alarm},
    {Lit(kRedAnalyzer) | Lit(kBlueWater), Sound::None},
    {Lit(kRedAnalyzer) | Lit(kAmberWater), Sound::None},
    {Lit(kRedAnalyzer), Sound::Alert},
};
constexpr int kColorCodeCount = sizeof kColorCodes / sizeof kColorCodes[0];

void LogError(const char* text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::RemoteIndicatorControl);
}

// A name from the configuration or a message must stay a file of the sound directory.
bool IsPlainFileName(const StdString& name)
{
    // A path given to the system ends at its first NUL, so a name holding one would open a
    // different file from the one checked here.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
}  // namespace

// The six lines in field order, with the LED each one lights.
struct RemoteIndicator::Wiring
{
    struct Line
    {
        // A pointer to member names the field without an object; this->*line.holder finds it in
        // the lamp at hand.
        std::unique_ptr<GPIO> RemoteIndicator::*holder;
        Led led;
    };
    static const Line kLines[kLedCount];
};

const RemoteIndicator::Wiring::Line RemoteIndicator::Wiring::kLines[kLedCount] = {
    {&RemoteIndicator::m_amberAnalyzerLed, kAmberAnalyzer}, {&RemoteIndicator::m_blueWaterLed, kBlueWater},
    {&RemoteIndicator::m_redWaterLed, kRedWater},           {&RemoteIndicator::m_blueAnalyzerLed, kBlueAnalyzer},
    {&RemoteIndicator::m_amberWaterLed, kAmberWater},       {&RemoteIndicator::m_redAnalyzerLed, kRedAnalyzer},
};

RemoteIndicator::RemoteIndicator() = default;

RemoteIndicator::~RemoteIndicator() = default;

bool RemoteIndicator::Init(const RemoteIndicatorSettings& settings)
{
    m_settings = settings;
    m_valid = false;
    // Sound is set up first, and if either call fails no line is claimed and the lamp stays
    // invalid.
    if (Unmute(true) && SetVolume(95, 95))
    {
        bool created = true;
        for (const Wiring::Line& line : Wiring::kLines)
        {
            std::unique_ptr<GPIO>& holder = this->*line.holder;
            // The kernel exports a line once: a line held from an earlier Init goes first.
            holder.reset();
            const Board::Line& wire = Board::kLampLeds[line.led].line;
            holder.reset(new (std::nothrow) GPIO(wire.port, wire.pin));
            // A failed allocation gives null here instead of throwing. One null is remembered
            // through the whole loop, so the loop below never dereferences an empty holder.
            created = created && holder != nullptr;
        }
        // A line that a kernel driver or another object of the program holds is not the lamp's to drive.
        m_valid = created;
        for (const Wiring::Line& line : Wiring::kLines)
        {
            // Stopping at the first failure also keeps a later line's success from overwriting it
            // in m_valid.
            if (!m_valid)
            {
                break;
            }
            GPIO& gpio = *(this->*line.holder);
            m_valid = gpio.IsValid() && gpio.Configure(GPIO::kOutput, GPIO::kNoEdge);
        }
    }
    if (!m_valid)
    {
        LogError("RemoteIndicator::Init Configuring visual or audio failed");
    }
    return m_valid;
}

bool RemoteIndicator::WriteLeds(unsigned levels)
{
    for (const Wiring::Line& line : Wiring::kLines)
    {
        // With levels 9 (both blue), LED 3 gives 9 >> 3 = 1 and is lit, while LED 1 gives 9 >> 1 =
        // 4, whose low bit is 0, and goes dark. After a failure the lines already written keep
        // their new levels.
        if (!(this->*line.holder)->SetValue(static_cast<int>((levels >> line.led) & 1U)))
        {
            return false;
        }
    }
    return true;
}

bool RemoteIndicator::SetLEDColors(int code)
{
    // Cleared before the code is checked, so a silent or unknown code leaves RestartAudio nothing
    // to play.
    m_soundFile.clear();
    Stop();
    bool result = false;
    if (code >= 0 && code < kColorCodeCount)
    {
        const ColorCode& colors = kColorCodes[code];
        if (colors.sound == Sound::Alert)
        {
            m_soundFile = m_settings.AlertFileName;
            m_soundGap = m_settings.AlertFileGapBetweenPlay;
        }
        else if (colors.sound == Sound::Alarm)
        {
            m_soundFile = m_settings.AlarmFileName;
            m_soundGap = m_settings.AlarmFileGapBetweenPlay;
        }
        if (m_valid && WriteLeds(colors.leds))
        {
            // Stored once the LEDs show the code and before the sound is tried. A code whose sound
            // fails returns false but is still the one shown again after a test.
            m_colorCode = code;
            result = true;
            // Even with an empty name: a code that should sound and cannot is a failure to report.
            if (colors.sound != Sound::None)
            {
                result = PlayAudio(m_soundFile, m_soundGap);
            }
        }
    }
    if (!result)
    {
        LogError("RemoteIndicator::SetLEDColors Setting visual or audio failed!");
    }
    return result;
}

bool RemoteIndicator::SetSingleLED(int led)
{
    // LED 2 gives mask 4; a number out of range gives 0, which darkens all six.
    const unsigned levels = led >= 0 && led < kLedCount ? 1U << led : 0U;
    if (!m_valid || !WriteLeds(levels))
    {
        LogError("RemoteIndicator::SetLEDColors Setting single LED color failed!");
        return false;
    }
    return true;
}

bool RemoteIndicator::LEDIsGood(int led)
{
    if (!SetSingleLED(led))
    {
        LogError("RemoteIndicator::LEDIsGood - color pair could not be set!");
        return false;
    }
    // The multiplexer lives only in this block, so it is destroyed before the code is shown again.
    bool good = false;
    {
        Demultiplexer mux;
        float volts = 0.0F;
        if (!mux.Init(kBoardMultiplexerPins))
        {
            LogError("RemoteIndicator::LEDIsGood - demux could not be initialized!");
        }
        else if (!mux.ReadVoltage(SenseInput(led), volts))
        {
            LogError("RemoteIndicator::LEDIsGood - demux voltage could not be read!");
        }
        else
        {
            good = volts > kLitVolts;
        }
    }
    // Runs after a failed reading too. SetSingleLED left m_colorCode alone, so it still holds the
    // code to return to, and an LED that measured well counts as bad if that return fails.
    const bool restored = SetLEDColors(m_colorCode);
    return good && restored;
}

bool RemoteIndicator::TestLEDs()
{
    int good = 0;
    for (int led = 0; led < kLedCount; ++led)
    {
        // Each check shows the current code again, so a sounding code stops and restarts its sound
        // six times during the test.
        good += LEDIsGood(led) ? 1 : 0;
    }
    return good > 2;
}

bool RemoteIndicator::CalculateCableLength(float& feet)
{
    // Saved because the call below replaces m_colorCode with the both-blue code.
    const int previous = m_colorCode;
    bool measured = false;
    if (SetLEDColors(kBothBlueCode))
    {
        Demultiplexer mux;
        float senseVolts = 0.0F;
        float loopVolts = 0.0F;
        if (mux.Init(kBoardMultiplexerPins) && mux.ReadVoltage(Board::kLampLoopCurrentInput, senseVolts) &&
            mux.ReadVoltage(Board::kLampLoopVoltageInput, loopVolts))
        {
            const float current = senseVolts / m_settings.LoopCurrentSenseResistance;
            // No loop current (a lamp that is not connected) or no sense resistance gives no length.
            if (current > 0.0F && std::isfinite(current) && m_settings.CableResistancePerFoot != 0.0F)
            {
                // Example: 0.1 V across a 10 ohm sense resistance is 0.01 A. With gain 2, 1.6 V at
                // the input is 3.2 V; less a 3.0 V drop, 0.2 V remains, so 20 ohms, and at 0.05
                // ohm per foot 400 feet.
                const float resistance =
                    (m_settings.LoopVoltageAmpGain * loopVolts - m_settings.BlueLEDForwardVoltageDrop) / current;
                const float length = resistance / m_settings.CableResistancePerFoot;
                if (std::isfinite(length))
                {
                    // Written only for a finite length, so a failed measurement leaves the
                    // caller's value as it was.
                    feet = length;
                    measured = true;
                }
            }
        }
    }
    const bool restored = SetLEDColors(previous);
    if (!restored || !measured)
    {
        LogError("RemoteIndicator::CalculateCableLength failed!");
        return false;
    }
    return true;
}

bool RemoteIndicator::PlayAudio(const StdString& fileName, int gapMicroseconds)
{
    if (!IsPlainFileName(fileName))
    {
        return false;
    }
    return Play(Platform::Path(StdString(kSoundDirectory) + fileName), gapMicroseconds);
}

void RemoteIndicator::StopAudio()
{
    Stop();
}

bool RemoteIndicator::RestartAudio()
{
    // Stops first, so a sound started directly through PlayAudio ends even when the code has none.
    // PlayAudio does not touch m_soundFile, which is why the code's own sound can come back here.
    Stop();
    if (m_soundFile.empty())
    {
        return false;
    }
    return PlayAudio(m_soundFile, m_soundGap);
}
