/*
 * Routes one analog input at a time to the board ADC by setting three select lines and a bank
 * line, then reads its voltage. Init must succeed first, because it claims the four lines as
 * outputs; until then each selection fails. ReadAllVoltages goes through ReadVoltage for each
 * channel, and ReadVoltage through SelectChannel, so a failure at the bottom is logged at each
 * level that reports it.
 */
#include "Drivers/Demultiplexer.h"

#include "Drivers/SysfsADC.h"
#include "Frameworks/Messaging/MessageController.h"

namespace
{
const int kChannelCount = Board::kMultiplexerInputs;
// Inputs per bank: the bank line high picks the first bank.
const int kBankSize = 8;
}  // namespace

Demultiplexer::Demultiplexer()
{
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        m_channels.push_back(channel);
    }
}

Demultiplexer::~Demultiplexer()
{
    DeleteLines();
}

void Demultiplexer::DeleteLines()
{
    // Deleting a line object also gives up its claim and unexports the line. The pointers are
    // cleared afterwards, so a later call deletes nothing twice.
    delete m_select0;
    delete m_select1;
    delete m_select2;
    delete m_bankSelect;
    m_select0 = m_select1 = m_select2 = m_bankSelect = nullptr;
}

bool Demultiplexer::Init(const DemultiplexerPins& pins)
{
    // A repeated Init has to let go of its own lines first, or the new objects would find them
    // claimed and be refused.
    DeleteLines();
    m_valid = false;
    m_select0 = new GPIO(pins.select0Port, pins.select0Pin);
    m_select1 = new GPIO(pins.select1Port, pins.select1Pin);
    m_select2 = new GPIO(pins.select2Port, pins.select2Pin);
    m_bankSelect = new GPIO(pins.bankSelectPort, pins.bankSelectPin);
    // A line that another multiplexer already holds leaves its object invalid: this one must not
    // drive it.
    GPIO* const lines[] = {m_select0, m_select1, m_select2, m_bankSelect};
    bool configured = true;
    for (GPIO* line : lines)
    {
        // The order matters: SetValue refuses a line that is not yet an output. With all four
        // lines low, the input selected after Init is channel 8, the first of the second bank.
        if (!line->IsValid() || !line->Configure(GPIO::kOutput, GPIO::kNoEdge) || !line->SetValue(GPIO::kLow))
        {
            configured = false;
            break;
        }
    }
    if (!configured)
    {
        MessageController::LogMessage("Demultiplexer::Init - Configuring demultiplexer driver GPIO failed!",
                                      ERROR_LOG_LEVEL, Controller::RemoteIndicatorControl);
        return false;
    }
    m_valid = true;
    return true;
}

bool Demultiplexer::SelectChannel(int channel)
{
    if (channel < 0 || channel >= kChannelCount)
    {
        MessageController::LogMessage("Demultiplexer::SelectChannel - Invalid channel!", ERROR_LOG_LEVEL,
                                      Controller::RemoteIndicatorControl);
        return false;
    }
    // Channel 11 is binary 1011: selects 1, 1, 0 and bank low; channel 3 has the same selects with
    // bank high. m_valid comes first because the pointers are null before Init. A failure stops
    // the chain, leaving the lines already set at their new levels.
    const bool selected = m_valid && m_select0->SetValue(channel & 1) && m_select1->SetValue((channel >> 1) & 1) &&
                          m_select2->SetValue((channel >> 2) & 1) &&
                          m_bankSelect->SetValue(channel < kBankSize ? GPIO::kHigh : GPIO::kLow);
    if (!selected)
    {
        MessageController::LogMessage("Demultiplexer::SelectChannel - Setting mux channel failed!", ERROR_LOG_LEVEL,
                                      Controller::RemoteIndicatorControl);
        return false;
    }
    return true;
}

bool Demultiplexer::ReadVoltage(int channel, float& volts)
{
    SysfsADC adc;
    if (!adc.Open(Board::kMultiplexerAdcChannel) || !SelectChannel(channel) || !adc.ReadVoltage(volts))
    {
        MessageController::LogMessage("Demultiplexer::ReadVoltage failed!", ERROR_LOG_LEVEL, Controller::DeviceMonitor);
        return false;
    }
    return true;
}

bool Demultiplexer::ReadAllVoltages(std::vector<float>& volts)
{
    volts.clear();
    for (m_channelPosition = 0; m_channelPosition < m_channels.size(); ++m_channelPosition)
    {
        float value = 0.0f;
        // On a failure volts keeps the readings made so far: if channel 5 fails, it holds the five
        // of channels 0 to 4.
        if (!ReadVoltage(m_channels[m_channelPosition], value))
        {
            return false;
        }
        volts.push_back(value);
    }
    return true;
}
