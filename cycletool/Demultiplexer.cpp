/*
 * Reads one voltage from a multiplexed input by turning the channel number into three select bits
 * and a level for the borrowed switch line. ReadVoltage drives the sequence: SelectChannel sets
 * the select lines and then the switch through SetAnalogSwitch, the ADC is read, and
 * ResetAnalogSwitchState writes back the saved level. Init has to succeed first, because
 * SelectChannel refuses to work without its lines.
 */
#include "cycletool/Demultiplexer.h"

#include "Drivers/SysfsADC.h"
#include "cycletool/Console.h"

namespace
{
const int kAdcChannel = 6;
// Channels 0-7 sit behind a switch level of 1, 10-15 behind 0 and select as channel - 8.
const int kFirstOfSecondBank = 10;
const int kLastChannel = 15;
const int kBankSize = 8;
}  // namespace

bool Demultiplexer::Init(const SwitchedDemultiplexerPins& pins)
{
    if (m_valid)
    {
        return true;
    }
    // Lines of an earlier, failed Init go first: a line is exported only once.
    m_select0.reset();
    m_select1.reset();
    m_select2.reset();
    m_select0 = std::make_unique<GPIO>(pins.select0.port, pins.select0.pin);
    m_select1 = std::make_unique<GPIO>(pins.select1.port, pins.select1.pin);
    m_select2 = std::make_unique<GPIO>(pins.select2.port, pins.select2.pin);
    for (GPIO* line : {m_select0.get(), m_select1.get(), m_select2.get()})
    {
        // All three lines start low, which selects input 0 until a channel is chosen.
        if (!line->SetDirection(GPIO::kOutput) || !line->SetEdge(GPIO::kNoEdge) || !line->SetValue(GPIO::kLow))
        {
            ConsoleLine("Demultiplexer::Init Configuring demultiplexer driver GPIO failed");
            return false;
        }
    }
    m_valid = true;
    return true;
}

bool Demultiplexer::SelectChannel(int channel, GPIO* analogSwitch)
{
    // Stored before the range check and the switching, since SetAnalogSwitch takes its level from
    // this field.
    m_currentChannel = channel;
    int levels;
    if (channel >= 0 && channel < kBankSize)
    {
        levels = channel;
    }
    else if (channel >= kFirstOfSecondBank && channel <= kLastChannel)
    {
        // Channel 13 gives 5, binary 101: select 0 high, select 1 low, select 2 high.
        levels = channel - kBankSize;
    }
    else
    {
        ConsoleLine("Demultiplexer::SelectChannel - Invalid channel");
        return false;
    }
    // m_valid is tested first because the select pointers may still be null before a successful
    // Init.
    if (!m_valid || !m_select0->SetValue(levels & 1) || !m_select1->SetValue((levels >> 1) & 1) ||
        !m_select2->SetValue((levels >> 2) & 1) || !SetAnalogSwitch(analogSwitch))
    {
        ConsoleLine("Demultiplexer::SelectChannel - Setting mux channel failed");
        return false;
    }
    return true;
}

bool Demultiplexer::SetAnalogSwitch(GPIO* line)
{
    bool switched = false;
    if (line != nullptr)
    {
        m_analogSwitch = line;
        m_switchLevel = line->GetValue();
        // A reading that is neither low nor high counts as a failure and leaves the line undriven,
        // as there would be no level to restore.
        switched = (m_switchLevel == GPIO::kLow || m_switchLevel == GPIO::kHigh) &&
                   line->SetValue(m_currentChannel < kBankSize ? GPIO::kHigh : GPIO::kLow);
    }
    if (!switched)
    {
        ConsoleLine("Demultiplexer::SetAnalogSwitch: failed!");
    }
    return switched;
}

bool Demultiplexer::ResetAnalogSwitchState()
{
    if (m_analogSwitch != nullptr && m_analogSwitch->SetValue(m_switchLevel))
    {
        // Forgetting the line makes a second reset fail until SetAnalogSwitch has saved a level
        // again.
        m_analogSwitch = nullptr;
        return true;
    }
    ConsoleLine("Demultiplexer::ResetAnalogSwitchState: failed!");
    return false;
}

bool Demultiplexer::ReadVoltage(int channel, GPIO* analogSwitch, float& volts)
{
    SysfsADC adc;
    if (!adc.Open(kAdcChannel) || !SelectChannel(channel, analogSwitch) || !adc.ReadVoltage(volts) ||
        !ResetAnalogSwitchState())
    {
        ConsoleLine("Demultiplexer::ReadVoltage failed!");
        return false;
    }
    return true;
}
