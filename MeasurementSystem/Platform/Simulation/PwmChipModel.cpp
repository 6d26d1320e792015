/*
 * Models a PWM chip behind its sysfs files. The base class SysfsExportDevice deals with exporting
 * channels, while this class keeps each channel's enable, period and duty cycle and checks what is
 * stored to them. An accepted store changes the state, notes it in the journal and settles the
 * core, so that the other parts can follow. A period must be stored before a duty cycle or an
 * enable is accepted.
 */
#include "Platform/Simulation/PwmChipModel.h"

#include <cerrno>
#include <cstdlib>

#include "Platform/Simulation/InstrumentCore.h"
#include "Platform/Simulation/SimulationText.h"

using SimulationText::Format;

PwmChipModel::PwmChipModel(InstrumentCore& core)
    : SysfsExportDevice(core, kPath, {"enable", "period", "duty_cycle"}, Board::kPwmChannels, ENODEV)
{
}

// A channel number out of range gives a default Channel, so a number taken from a knob cannot
// index past the array.
PwmChipModel::Channel PwmChipModel::State(int channel) const
{
    return channel >= 0 && channel < Board::kPwmChannels ? m_channels[channel] : Channel();
}

// A period of 0 is caught before the division. A duty cycle of 250000 in a period of 1000000 gives
// 0.25.
double PwmChipModel::DutyFraction(int channel) const
{
    const Channel state = State(channel);
    if (!state.enabled || state.period == 0)
    {
        return 0.0;
    }
    return static_cast<double>(state.dutyCycle) / static_cast<double>(state.period);
}

// Unlike the enable flag alone, this is false for a channel that is enabled with a duty cycle of
// 0.
bool PwmChipModel::Pulses(int channel) const
{
    const Channel state = State(channel);
    return state.enabled && state.period != 0 && state.dutyCycle != 0;
}

void PwmChipModel::Populate()
{
    SysfsExportDevice::Populate();
    m_core.Files().Create(m_path + "/npwm", std::to_string(Board::kPwmChannels) + "\n");
}

std::string PwmChipModel::FolderName(int channel) const
{
    return "pwm" + std::to_string(channel);
}

// pwm<channel>
int PwmChipModel::ObjectNamed(const std::string& folderName) const
{
    // The size check keeps substr from throwing on names shorter than the prefix.
    const std::string digits = folderName.size() > 3 ? folderName.substr(3) : std::string();
    if (folderName.compare(0, 3, "pwm") != 0 || !SimulationText::IsDecimal(digits))
    {
        return -1;
    }
    const int channel = std::atoi(digits.c_str());
    // With N channels, the last valid name is "pwm" followed by N - 1; a higher number is as
    // unknown as a malformed name.
    return channel < Board::kPwmChannels ? channel : -1;
}

std::vector<std::string> PwmChipModel::ExportedTexts(int /*channel*/) const
{
    return {"0\n", "0\n", "0\n"};
}

void PwmChipModel::Exported(int channel)
{
    // Settings from an earlier export are dropped, so that the state starts afresh with the
    // attribute files.
    m_channels[channel] = Channel();
    m_core.Note(Format("pwm export %d", channel));
}

void PwmChipModel::Unexported(int channel)
{
    m_channels[channel].enabled = false;
    m_core.Note(Format("pwm unexport %d", channel));
}

// Returns 0 or an errno value; shown is set only when the store is accepted.
int PwmChipModel::StoreAttribute(int attribute, int channel, const std::string& text, std::string& shown)
{
    switch (attribute)
    {
    case EnableAttribute:
        return SetEnable(channel, text, shown);
    case PeriodAttribute:
        return SetPeriod(channel, text, shown);
    default:
        return SetDutyCycle(channel, text, shown);
    }
}

int PwmChipModel::SetEnable(int channel, const std::string& text, std::string& shown)
{
    long value;
    if (!SimulationText::ParseSigned(text, value) || (value != 0 && value != 1))
    {
        return EINVAL;
    }
    Channel& state = m_channels[channel];
    // Since 4.7 the kernel applies the whole state on every store, and a state without a period is
    // refused, whether it enables or disables.
    if (state.period == 0)
    {
        return EINVAL;
    }
    state.enabled = value == 1;
    shown = state.enabled ? "1" : "0";
    m_core.Note(Format("pwm %d enable %s", channel, shown.c_str()));
    m_core.Settle();
    return 0;
}

// The kernel checks each new pair: a period above 0 and a duty cycle not above it.
int PwmChipModel::SetPeriod(int channel, const std::string& text, std::string& shown)
{
    uint64_t value;
    Channel& state = m_channels[channel];
    // A period below the present duty cycle is refused: with a duty cycle of 500, a period of 400
    // gives EINVAL. To shrink both, the duty cycle has to go first; to grow both, the period.
    if (!SimulationText::ParseUnsigned(text, value) || value == 0 || state.dutyCycle > value)
    {
        return EINVAL;
    }
    state.period = value;
    shown = std::to_string(value);
    m_core.Note(Format("pwm %d period %s", channel, shown.c_str()));
    m_core.Settle();
    return 0;
}

int PwmChipModel::SetDutyCycle(int channel, const std::string& text, std::string& shown)
{
    uint64_t value;
    Channel& state = m_channels[channel];
    // A duty cycle equal to the period is allowed and means constantly on; 0 is allowed too.
    if (!SimulationText::ParseUnsigned(text, value) || state.period == 0 || value > state.period)
    {
        return EINVAL;
    }
    state.dutyCycle = value;
    shown = std::to_string(value);
    m_core.Note(Format("pwm %d duty_cycle %s", channel, shown.c_str()));
    m_core.Settle();
    return 0;
}

// Takes the state from attribute texts without the setters' checks or their journal notes. A
// number that does not parse becomes 0, and a period of 0 makes DutyFraction and Pulses treat the
// channel as off even when it is enabled.
void PwmChipModel::Adopt(int channel, const std::vector<std::string>& texts)
{
    Channel& state = m_channels[channel];
    uint64_t value = 0;
    state.enabled = SimulationText::Trimmed(texts[EnableAttribute]) == "1";
    state.period = SimulationText::ParseUnsigned(texts[PeriodAttribute], value) ? value : 0;
    state.dutyCycle = SimulationText::ParseUnsigned(texts[DutyCycleAttribute], value) ? value : 0;
    m_core.Settle();
}
