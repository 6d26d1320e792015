#include "cycletool/RemoteIndicator.h"

#include "Platform/BoardWiring.h"
#include "cycletool/Console.h"

namespace
{
// Levels of L0-L5 per colour code.
const int kColourCodes[][RemoteIndicator::kLines] = {
    {1, 1, 1, 1, 1, 1},  // 0 all six
    {0, 1, 0, 1, 0, 0},  // 1 blue water, blue analyzer
    {0, 0, 0, 1, 1, 0},  // 2 blue analyzer, amber water
    {0, 0, 1, 1, 0, 0},  // 3 red water, blue analyzer
    {1, 1, 0, 0, 0, 0},  // 4 amber analyzer, blue water
    {1, 0, 0, 0, 1, 0},  // 5 amber analyzer, amber water
    {1, 0, 1, 0, 0, 0},  // 6 amber analyzer, red water
    {0, 1, 0, 0, 0, 1},  // 7 blue water, red analyzer
    {0, 0, 0, 0, 1, 1},  // 8 amber water, red analyzer
    {0, 0, 0, 0, 0, 0},  // 9 none
    {0, 0, 0, 0, 0, 1},  // 10 red analyzer only
};
const int kAllOff[RemoteIndicator::kLines] = {0, 0, 0, 0, 0, 0};
const int kCodes = static_cast<int>(sizeof(kColourCodes) / sizeof(kColourCodes[0]));

const int kLoopCurrentChannel = 2;
const int kLoopVoltageChannel = 0;

// Cable-length constants.
const float kLoopVoltageGain = 5.0f;
const float kLedForwardDrop = 3.023f;  // volts
const float kSenseResistance = 7.87f;  // ohms
const float kCableOhmsPerFoot = 0.0572f;
}  // namespace

const int* RemoteIndicator::Levels(int code)
{
    return code >= 0 && code < kCodes ? kColourCodes[code] : kAllOff;
}

bool RemoteIndicator::Init(const RemoteIndicatorPins& pins)
{
    if (m_valid)
    {
        return true;
    }
    // Lines of an earlier, failed Init go first: a line is exported only once.
    for (std::unique_ptr<GPIO>& led : m_leds)
    {
        led.reset();
    }
    bool configured = true;
    for (int n = 0; n < kLines; ++n)
    {
        m_leds[n] = std::make_unique<GPIO>(pins.lines[n].port, pins.lines[n].pin);
    }
    for (std::unique_ptr<GPIO>& led : m_leds)
    {
        if (!led->SetDirection(GPIO::kOutput) || !led->SetEdge(GPIO::kNoEdge))
        {
            configured = false;
            break;
        }
    }
    if (configured)
    {
        m_valid = true;
        m_valid = SetLEDColors(0);
    }
    if (!m_valid)
    {
        ConsoleLine("RemoteIndicator::Init Configuring remote LED driver GPIO failed");
    }
    return m_valid;
}

bool RemoteIndicator::SetLEDColors(int code)
{
    const int* levels = Levels(code);
    bool written = m_valid;
    for (int n = 0; written && n < kLines; ++n)
    {
        written = m_leds[n]->SetValue(levels[n]);
    }
    if (!written)
    {
        ConsoleLine("RemoteIndicator::SetLEDColors failed!");
    }
    return written;
}

bool RemoteIndicator::CalculateCableLength(float& feet)
{
    bool measured = SetLEDColors(1);
    float current = 0.0f;
    float loop = 0.0f;
    if (measured)
    {
        Demultiplexer multiplexer;
        GPIO* analogSwitch = m_valid ? m_leds[BlueWaterLed].get() : nullptr;
        measured = multiplexer.Init(BoardMultiplexerPins()) &&
                   multiplexer.ReadVoltage(kLoopCurrentChannel, analogSwitch, current) &&
                   multiplexer.ReadVoltage(kLoopVoltageChannel, analogSwitch, loop);
    }
    // No current through the loop means no lamp, not an endless cable.
    measured = measured && current > 0.0f;
    if (measured)
    {
        feet = ((loop * kLoopVoltageGain - kLedForwardDrop) / (current / kSenseResistance)) / kCableOhmsPerFoot;
        measured = SetLEDColors(0);
    }
    if (!measured)
    {
        ConsoleLine("RemoteIndicator::CalculateCableLength failed!");
    }
    return measured;
}
