#ifndef CYCLETOOL_REMOTEINDICATOR_H
#define CYCLETOOL_REMOTEINDICATOR_H

#include <memory>

#include "Drivers/GPIO.h"
#include "cycletool/Demultiplexer.h"

// The lamp's six LED lines L0-L5, in the order of this record.
struct RemoteIndicatorPins
{
    PortPin lines[6];
};

// The lamp's lines as the program wires them: L0-L5 are the amber analyzer, blue water, red water, blue
// analyzer, amber water and red analyzer LEDs (PD16, PD18, PD20, PD17, PD19, PD21).
inline RemoteIndicatorPins BoardRemoteIndicatorPins()
{
    const Board::LampLed* led = Board::kLampLeds;
    return {{ToPortPin(led[1].line), ToPortPin(led[3].line), ToPortPin(led[5].line), ToPortPin(led[0].line),
             ToPortPin(led[4].line), ToPortPin(led[2].line)}};
}

// The remote indicator lamp's LEDs only (no sound, no settings): eleven colour codes and a cable-length
// estimate. A line driven to 1 lights its LED. Messages go to standard output.
class RemoteIndicator
{
public:
    static constexpr int kLines = 6;
    // L0-L5 as BoardRemoteIndicatorPins wires them.
    enum Led
    {
        AmberAnalyzerLed,
        BlueWaterLed,
        RedWaterLed,
        BlueAnalyzerLed,
        AmberWaterLed,
        RedAnalyzerLed,
    };

    RemoteIndicator() = default;
    RemoteIndicator(const RemoteIndicator&) = delete;
    RemoteIndicator& operator=(const RemoteIndicator&) = delete;

    // Makes the six lines outputs and lights all six. A valid object keeps its lines and is true at once.
    bool Init(const RemoteIndicatorPins& pins);
    // Codes 0-10 from the table; any other switches all six off.
    bool SetLEDColors(int code);
    // From the loop voltage and current through the multiplexer (its select lines, the blue water LED's
    // line as its switch); all six lit afterwards. Fails when the current reads 0 or less.
    bool CalculateCableLength(float& feet);

    // The six levels of a code.
    static const int* Levels(int code);

private:
    bool m_valid = false;
    std::unique_ptr<GPIO> m_leds[kLines];
};

#endif
