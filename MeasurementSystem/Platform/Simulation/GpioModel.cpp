/*
 * Keeps the direction, level and armed edge of each line in one table and serves it both as port
 * registers and as sysfs attribute files. A successful write through either updates the table,
 * adds a journal note and calls the core's Settle so that the other parts react. Edges are counted
 * per line, by Advance when two looks differ or by Crossed when a part reports them. Each open
 * value descriptor remembers the count it last saw, and a difference is what signals an edge to
 * it.
 */
#include "Platform/Simulation/GpioModel.h"

#include <cerrno>
#include <cstdlib>

#include "Platform/Simulation/SimulationText.h"

using SimulationText::Format;
using SimulationText::Trimmed;

namespace
{
// The position of a name is the number stored in Line::edge, and CountEdge relies on it, so the
// order must not change.
const char* const kEdgeNames[] = {"none", "rising", "falling", "both"};

bool Bit(uint32_t word, int pin)
{
    return ((word >> pin) & 1u) != 0;
}
}  // namespace

GpioModel::GpioModel(InstrumentCore& core)
    : SysfsExportDevice(core, kPath, {"direction", "edge", "value"}, kLines, EINVAL)
{
}

std::string GpioModel::LineName(int line)
{
    return Format("P%c%d", 'A' + line / Board::kPinsPerPort, line % Board::kPinsPerPort);
}

void GpioModel::Connect(Board::Line line, LineInput& input)
{
    m_inputs[line.Number()] = &input;
}

// Changes the table directly, with no journal note and no Settle, so other parts do not react to
// it at this point.
void GpioModel::DriveAtPowerUp(Board::Line line, bool level)
{
    m_lines[line.Number()].output = true;
    m_lines[line.Number()].outputLevel = level;
}

// ---- levels and edges ----

int GpioModel::InputLevel(int line) const
{
    // The knob is looked up at every call and wins over a connected source, so a level can be
    // forced while the program runs; any nonzero number counts as 1.
    const std::string key = "input_" + LineName(line);
    if (m_core.Knobs().Has(key))
    {
        return m_core.Knobs().Number(key, 0.0) != 0.0 ? 1 : 0;
    }
    return m_inputs[line] != nullptr ? m_inputs[line]->InputLevel(line) : 0;
}

// ReadLevel may change the state of the source, as a bouncing sensor does, so it is called only
// for a value file read of a connected input that no knob holds. Other looks go through PinLevel,
// which is const.
int GpioModel::ReadPinLevel(int line)
{
    if (m_lines[line].output || m_core.Knobs().Has("input_" + LineName(line)) || m_inputs[line] == nullptr)
    {
        return PinLevel(line);
    }
    return m_inputs[line]->ReadLevel(line);
}

int GpioModel::PinLevel(int line) const
{
    return m_lines[line].output ? (m_lines[line].outputLevel ? 1 : 0) : InputLevel(line);
}

// False for an input whatever its level, so an input is neither driven low nor driven high and
// cannot enable anything that asks for a driven line.
bool GpioModel::DrivenLow(int line) const
{
    return m_lines[line].output && !m_lines[line].outputLevel;
}

bool GpioModel::DrivenHigh(int line) const
{
    return m_lines[line].output && m_lines[line].outputLevel;
}

bool GpioModel::IsArmedInput(int line) const
{
    return m_lines[line].edge != 0 && !m_lines[line].output;
}

uint64_t GpioModel::EdgeEvents(int line) const
{
    return m_lines[line].events;
}

uint64_t GpioModel::ValueReads(int line, int level) const
{
    return m_lines[line].reads[level != 0 ? 1 : 0];
}

void GpioModel::CountEdge(Line& line, bool rising, uint64_t count)
{
    if (line.edge == 3 || (rising && line.edge == 1) || (!rising && line.edge == 2))
    {
        line.events += count;
    }
}

// Needed because Advance finds at most one edge between two looks. A line held by a knob shows a
// constant level, so the reported crossings are dropped.
void GpioModel::Crossed(int line, uint64_t falls, uint64_t rises, int level)
{
    Line& state = m_lines[line];
    if (!IsArmedInput(line) || m_core.Knobs().Has("input_" + LineName(line)))
    {
        return;
    }
    CountEdge(state, false, falls);
    CountEdge(state, true, rises);
    // Recording the final level stops the next Advance from counting the same crossing again.
    state.lastInput = level;
}

void GpioModel::Advance(double /*seconds*/, Clock::time_point /*now*/)
{
    for (int n = 0; n < kLines; ++n)
    {
        Line& line = m_lines[n];
        if (!IsArmedInput(n))
        {
            // Forgetting the level means the first look after arming only sets a baseline: an
            // input that is already high does not count as a rising edge.
            line.lastInput = -1;
            continue;
        }
        const int level = InputLevel(n);
        if (line.lastInput >= 0 && level != line.lastInput)
        {
            CountEdge(line, level == 1, 1);
        }
        line.lastInput = level;
    }
}

// ---- port registers ----

GpioModel::PortStatus GpioModel::Port(int bank) const
{
    PortStatus status;
    for (int pin = 0; pin < Board::kPinsPerPort; ++pin)
    {
        const int line = bank * Board::kPinsPerPort + pin;
        const uint32_t bit = 1u << pin;
        status.output |= m_lines[line].output ? bit : 0u;
        // The latched output level is reported for inputs too; the level actually on the pin is in
        // pinData.
        status.outputData |= m_lines[line].outputLevel ? bit : 0u;
        status.pinData |= PinLevel(line) != 0 ? bit : 0u;
    }
    return status;
}

// Clear is applied after set, so a pin named in both ends low, with both steps in the journal. The
// level is latched even while a line is an input.
void GpioModel::WritePort(int bank, uint32_t set, uint32_t clear)
{
    for (int pin = 0; pin < Board::kPinsPerPort; ++pin)
    {
        const int line = bank * Board::kPinsPerPort + pin;
        if (Bit(set, pin))
        {
            m_lines[line].outputLevel = true;
            m_core.Note("pio " + LineName(line) + " 1");
        }
        if (Bit(clear, pin))
        {
            m_lines[line].outputLevel = false;
            m_core.Note("pio " + LineName(line) + " 0");
        }
    }
    // Called once after the whole bank is updated, so parts see the final levels and not a
    // half-written port.
    m_core.Settle();
}

// ---- sysfs ----

std::string GpioModel::FolderName(int line) const
{
    return "pio" + std::string(1, static_cast<char>('A' + line / Board::kPinsPerPort)) +
           std::to_string(line % Board::kPinsPerPort);
}

// pio<bank letter><pin>
int GpioModel::ObjectNamed(const std::string& folderName) const
{
    const std::string digits = folderName.size() > 4 ? folderName.substr(4) : std::string();
    if (folderName.compare(0, 3, "pio") != 0 || folderName.size() < 5 || folderName[3] < 'A' ||
        folderName[3] >= 'A' + Board::kPorts || !SimulationText::IsDecimal(digits))
    {
        return -1;
    }
    const int pin = std::atoi(digits.c_str());
    return pin < Board::kPinsPerPort ? (folderName[3] - 'A') * Board::kPinsPerPort + pin : -1;
}

std::vector<std::string> GpioModel::ExportedTexts(int line) const
{
    // The order must match the attribute names given to the constructor and the Attribute enum, by
    // which Adopt indexes such texts. The edge is "none" because Exported disarms the line.
    return {m_lines[line].output ? "out\n" : "in\n", "none\n", std::to_string(PinLevel(line)) + "\n"};
}

int GpioModel::HeldByDriver(int line) const
{
    for (const std::string& claimed : m_core.Knobs().List("claimed_lines"))
    {
        if (claimed == LineName(line))
        {
            return EBUSY;
        }
    }
    return 0;
}

void GpioModel::Exported(int line)
{
    // Only the edge is reset; direction and output level survive both export and unexport.
    m_lines[line].edge = 0;
    m_core.Note("gpio export " + LineName(line));
}

void GpioModel::Unexported(int line)
{
    m_lines[line].edge = 0;
    m_core.Note("gpio unexport " + LineName(line));
}

void GpioModel::Opened(DeviceNode& node)
{
    // One less than the count is sure to differ from it. At 0 events the subtraction wraps around
    // and still differs.
    if (node.kind == ValueAttribute)
    {
        // A fresh descriptor reports an edge until it has read the value once.
        node.seenEdges = m_lines[node.index].events - 1;
    }
}

bool GpioModel::SignalsEdges(const DeviceNode& node) const
{
    return node.kind == ValueAttribute;
}

bool GpioModel::HasEdge(const DeviceNode& node) const
{
    return m_lines[node.index].events != node.seenEdges;
}

bool GpioModel::Show(DeviceNode& node, std::string& text)
{
    if (node.kind != ValueAttribute)
    {
        return false;
    }
    // Reading the value acknowledges the edges so far for this descriptor only; others open on the
    // same line still see theirs.
    node.seenEdges = m_lines[node.index].events;
    const int level = ReadPinLevel(node.index);
    // Counts the level handed to the reader, so bounced reads are tallied as they were seen.
    ++m_lines[node.index].reads[level != 0 ? 1 : 0];
    text = std::to_string(level) + "\n";
    return true;
}

int GpioModel::StoreAttribute(int attribute, int line, const std::string& text, std::string& shown)
{
    switch (attribute)
    {
    case DirectionAttribute:
    {
        const int error = SetDirection(line, text, shown);
        if (error == 0)
        {
            // An output's level is set with its direction; the file shows it to whoever looks.
            m_core.Files().Write(Folder(line) + "/value", std::to_string(PinLevel(line)) + "\n");
        }
        return error;
    }
    case EdgeAttribute:
        return SetEdge(line, text, shown);
    default:
        return SetValue(line, text, shown);
    }
}

int GpioModel::SetDirection(int line, const std::string& text, std::string& shown)
{
    const std::string value = Trimmed(text);
    Line& state = m_lines[line];
    if (value == "in")
    {
        state.output = false;
    }
    else if (value == "out" || value == "low" || value == "high")
    {
        // A line armed for interrupts cannot become an output until its edge is "none" again.
        if (state.edge != 0)
        {
            return EIO;
        }
        state.output = true;
        // Only "high" starts the output at 1; "out" and "low" both start it at 0, whatever level
        // was latched before.
        state.outputLevel = value == "high";
    }
    else
    {
        return EINVAL;
    }
    // The file shows only "in" or "out", even after "low" or "high" was written.
    shown = state.output ? "out" : "in";
    m_core.Note("gpio " + LineName(line) + " direction " + value);
    m_core.Settle();
    return 0;
}

int GpioModel::SetEdge(int line, const std::string& text, std::string& shown)
{
    const std::string value = Trimmed(text);
    for (int e = 0; e < 4; ++e)
    {
        if (value == kEdgeNames[e])
        {
            // An output has no interrupt to arm.
            if (e != 0 && m_lines[line].output)
            {
                return EIO;
            }
            m_lines[line].edge = e;
            // Drops the old baseline, so a level change from before this write is not counted
            // under the new setting.
            m_lines[line].lastInput = -1;
            shown = value;
            m_core.Note("gpio " + LineName(line) + " edge " + value);
            m_core.Settle();
            return 0;
        }
    }
    return EINVAL;
}

// An input refuses the write with EPERM before the text is even parsed. Any nonzero number drives
// the line high and is shown as "1", so writing "5" reads back as "1".
int GpioModel::SetValue(int line, const std::string& text, std::string& shown)
{
    Line& state = m_lines[line];
    if (!state.output)
    {
        return EPERM;
    }
    long value;
    if (!SimulationText::ParseSigned(text, value))
    {
        return EINVAL;
    }
    state.outputLevel = value != 0;
    shown = state.outputLevel ? "1" : "0";
    m_core.Note("gpio " + LineName(line) + " value " + shown);
    m_core.Settle();
    return 0;
}

// Takes a line's state from its attribute texts without a note or Settle. An edge text that
// matches no known name leaves the stored edge as it was.
void GpioModel::Adopt(int line, const std::vector<std::string>& texts)
{
    Line& state = m_lines[line];
    state.output = Trimmed(texts[DirectionAttribute]) == "out";
    state.outputLevel = Trimmed(texts[ValueAttribute]) == "1";
    for (int e = 0; e < 4; ++e)
    {
        if (Trimmed(texts[EdgeAttribute]) == kEdgeNames[e])
        {
            state.edge = e;
        }
    }
}
