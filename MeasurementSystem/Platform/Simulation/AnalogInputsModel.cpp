/*
 * Simulates the board ADC's sysfs files and the analog multiplexer in front of one of its
 * channels. A read reaches Show with the channel number that Find stored in the node; Raw then
 * takes the input selected by the GPIO lines at that moment, gets its volts and turns them into
 * counts. Nothing is cached, so a changed line, knob or source shows in the next reading.
 */
#include "Platform/Simulation/AnalogInputsModel.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Platform/Simulation/GpioModel.h"
#include "Platform/Simulation/InstrumentCore.h"
#include "Platform/Simulation/SimulationText.h"

namespace
{
const std::string kDeviceFolder = AnalogInputsModel::kPath;
// Built from kDeviceFolder and so must stay below it: these strings are initialized in the order
// they are written.
const std::string kRawPrefix = kDeviceFolder + "/in_voltage";
const std::string kRawSuffix = "_raw";
const char* const kScale = "1.024";

// The board's supplies, inside their limits.
const struct
{
    int input;
    double volts;
} kSupplies[] = {
    {Board::k3V3SupplyInput, 3.3},
    {Board::k1V8SupplyInput, 1.8},
    {Board::kCore1V0SupplyInput, 1.0},
    {Board::k1V0SupplyInput, 1.0},
};
}  // namespace

AnalogInputsModel::AnalogInputsModel(InstrumentCore& core, const GpioModel& gpio) : SysfsDevice(core), m_gpio(gpio)
{
}

void AnalogInputsModel::Connect(int input, const AnalogSource& source)
{
    m_sources[input] = &source;
}

int AnalogInputsModel::SelectedInput() const
{
    // The bank line gives 0 or 8 and the select lines add bits 0 to 2, which relies on PinLevel
    // returning 0 or 1. Bank low with only the first select line high gives 8 | 1 = 9, the 3.3 V
    // supply.
    int input = m_gpio.PinLevel(Board::kMultiplexerBank.Number()) != 0 ? 0 : 8;
    for (int bit = 0; bit < 3; ++bit)
    {
        input |= m_gpio.PinLevel(Board::kMultiplexerSelect[bit].Number()) << bit;
    }
    return input;
}

double AnalogInputsModel::InputVolts(int input) const
{
    const std::string key = "mux_input_" + std::to_string(input);
    if (m_core.Knobs().Has(key))
    {
        return m_core.Knobs().Number(key, 0.0);
    }
    // The range check keeps an input number outside the multiplexer from indexing past m_sources.
    if (input >= 0 && input < Board::kMultiplexerInputs && m_sources[input] != nullptr)
    {
        return m_sources[input]->Volts(input);
    }
    for (const auto& supply : kSupplies)
    {
        if (supply.input == input)
        {
            return supply.volts;
        }
    }
    return 0.0;
}

long AnalogInputsModel::Raw(int channel) const
{
    if (channel != Board::kMultiplexerAdcChannel)
    {
        return 0;
    }
    // Volts to counts: 3.3 V gives 3.3 * 1024 / 1.024 = 3300. Rounding, not truncation, keeps
    // floating-point error from losing a count.
    return std::lround(InputVolts(SelectedInput()) * 1024.0 / std::atof(kScale));
}

void AnalogInputsModel::Populate()
{
    if (m_core.IsMissing(kDeviceFolder))
    {
        return;
    }
    const BoardFiles& files = m_core.Files();
    files.MakeFolders(kDeviceFolder);
    for (int channel = 0; channel < Board::kAdcChannels; ++channel)
    {
        files.Create(kRawPrefix + std::to_string(channel) + kRawSuffix, "0\n");
    }
    files.Create(kDeviceFolder + "/in_voltage_scale", std::string(kScale) + "\n");
}

bool AnalogInputsModel::Find(const std::string& boardPath, DeviceNode& node) const
{
    node.device = const_cast<AnalogInputsModel*>(this);
    node.boardPath = boardPath;
    // in_voltage<channel>_raw
    const size_t named = kRawPrefix.size() + kRawSuffix.size();
    // The length test comes first: it demands at least one character between prefix and suffix and
    // keeps the subtractions below from wrapping around.
    if (boardPath.size() <= named || boardPath.compare(0, kRawPrefix.size(), kRawPrefix) != 0 ||
        boardPath.compare(boardPath.size() - kRawSuffix.size(), kRawSuffix.size(), kRawSuffix) != 0)
    {
        return false;
    }
    const std::string number = boardPath.substr(kRawPrefix.size(), boardPath.size() - named);
    if (!SimulationText::IsDecimal(number) || std::atoi(number.c_str()) >= Board::kAdcChannels)
    {
        return false;
    }
    node.index = std::atoi(number.c_str());
    return true;
}

ssize_t AnalogInputsModel::Write(int /*fd*/, const DeviceNode& /*node*/, const void* /*buffer*/, size_t /*count*/)
{
    return -EIO;
}

bool AnalogInputsModel::Show(DeviceNode& node, std::string& text)
{
    text = std::to_string(Raw(node.index)) + "\n";
    return true;
}
