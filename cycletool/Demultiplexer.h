#ifndef CYCLETOOL_DEMULTIPLEXER_H
#define CYCLETOOL_DEMULTIPLEXER_H

#include <memory>

#include "Drivers/GPIO.h"
#include "Platform/BoardWiring.h"

struct PortPin
{
    int port;
    int pin;
};

inline PortPin ToPortPin(Board::Line line)
{
    return {line.port, line.pin};
}

// The multiplexer's three select lines, in the order select 0, 1, 2.
struct SwitchedDemultiplexerPins
{
    PortPin select0;
    PortPin select1;
    PortPin select2;
};

// The select lines as the board wires them.
inline SwitchedDemultiplexerPins BoardMultiplexerPins()
{
    return {ToPortPin(Board::kMultiplexerSelect[0]), ToPortPin(Board::kMultiplexerSelect[1]),
            ToPortPin(Board::kMultiplexerSelect[2])};
}

// The analog multiplexer in front of channel 6 of the board ADC, with three select lines of its own and
// a fourth, the analog switch, borrowed from the caller for one reading: driven to 1 for channels 0-7
// and to 0 for 10-15, then given back at the level it had. Messages go to standard output.
class Demultiplexer
{
public:
    Demultiplexer() = default;
    Demultiplexer(const Demultiplexer&) = delete;
    Demultiplexer& operator=(const Demultiplexer&) = delete;

    // A valid object keeps the lines it has and is true at once.
    bool Init(const SwitchedDemultiplexerPins& pins);
    // Channels 0-7 and 10-15 (10 selects as 2, ..., 15 as 7); 8, 9 and others are refused.
    bool SelectChannel(int channel, GPIO* analogSwitch);
    bool SetAnalogSwitch(GPIO* line);
    bool ResetAnalogSwitchState();
    // Open the ADC, select, read, give the switch line back; stops at the first failure.
    bool ReadVoltage(int channel, GPIO* analogSwitch, float& volts);

private:
    bool m_valid = false;
    int m_currentChannel = 0;
    int m_switchLevel = 0;
    GPIO* m_analogSwitch = nullptr;  // borrowed
    std::unique_ptr<GPIO> m_select0;
    std::unique_ptr<GPIO> m_select1;
    std::unique_ptr<GPIO> m_select2;
};

#endif
