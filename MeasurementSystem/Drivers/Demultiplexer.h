#ifndef DRIVERS_DEMULTIPLEXER_H
#define DRIVERS_DEMULTIPLEXER_H

#include <cstddef>
#include <vector>

#include "Drivers/GPIO.h"
#include "Platform/BoardWiring.h"

// The four lines of the multiplexer, in the order select 0, select 1, select 2, bank select.
struct DemultiplexerPins
{
    int select0Port;
    int select0Pin;
    int select1Port;
    int select1Pin;
    int select2Port;
    int select2Pin;
    int bankSelectPort;
    int bankSelectPin;
};

// The board's multiplexer: PC27, PC28, PC31 select the input, PD10 the bank.
constexpr DemultiplexerPins kBoardMultiplexerPins = {
    Board::kMultiplexerSelect[0].port, Board::kMultiplexerSelect[0].pin, Board::kMultiplexerSelect[1].port,
    Board::kMultiplexerSelect[1].pin,  Board::kMultiplexerSelect[2].port, Board::kMultiplexerSelect[2].pin,
    Board::kMultiplexerBank.port,      Board::kMultiplexerBank.pin,
};

// The 16-channel analog multiplexer in front of channel 6 of the board ADC. Users build one for a
// reading or a test and let it go; while one holds the lines, another's Init fails. Errors are logged.
class Demultiplexer
{
public:
    Demultiplexer();
    virtual ~Demultiplexer();
    Demultiplexer(const Demultiplexer&) = delete;
    Demultiplexer& operator=(const Demultiplexer&) = delete;

    bool Init(const DemultiplexerPins& pins);
    bool SelectChannel(int channel);
    bool ReadVoltage(int channel, float& volts);
    // The 16 voltages in channel order; stops at the first failed reading.
    bool ReadAllVoltages(std::vector<float>& volts);

    bool IsValid() const { return m_valid; }

private:
    void DeleteLines();

    bool m_valid = false;
    std::vector<int> m_channels;
    size_t m_channelPosition = 0;
    GPIO* m_select0 = nullptr;
    GPIO* m_select1 = nullptr;
    GPIO* m_select2 = nullptr;
    GPIO* m_bankSelect = nullptr;
};

#endif
