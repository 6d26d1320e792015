#ifndef PLATFORM_SIMULATION_GPIOMODEL_H
#define PLATFORM_SIMULATION_GPIOMODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/InstrumentCore.h"
#include "Platform/Simulation/SimulatedDevice.h"

// What drives an input line of the board: a sensor, a converter's ready line.
class LineInput
{
public:
    virtual ~LineInput() = default;
    // 0 or 1, at the core's present.
    virtual int InputLevel(int line) const = 0;
    // What a read of the line's value file gives; only an input that bounces differs from InputLevel.
    virtual int ReadLevel(int line) { return InputLevel(line); }
};

// The lines of banks A-D of the parallel I/O controller, and the sysfs GPIO interface to them
// (/sys/class/gpio: export, unexport, pio<bank><pin>/direction, edge, value). Keeps each line's
// direction, driven level and armed edge, and counts the edges each line has seen. An input's level
// comes from the input_<line> knob, else from what drives it, else 0. Lines are numbered as
// Board::Line::Number() numbers them.
class GpioModel : public InstrumentPart, public SysfsExportDevice
{
public:
    static constexpr const char* kPath = "/sys/class/gpio";
    static constexpr int kLines = Board::kPorts * Board::kPinsPerPort;

    // The status registers of one bank, one bit per pin.
    struct PortStatus
    {
        uint32_t output = 0;      // output status
        uint32_t outputData = 0;  // output data status
        uint32_t pinData = 0;     // pin data status
    };

    explicit GpioModel(InstrumentCore& core);

    static std::string LineName(int line);

    // What drives an input (not owned; it must outlive this model).
    void Connect(Board::Line line, LineInput& input);
    // An output the board drives from power-up.
    void DriveAtPowerUp(Board::Line line, bool level);

    // Within a session:
    int PinLevel(int line) const;
    bool DrivenLow(int line) const;
    bool DrivenHigh(int line) const;
    // An input armed for interrupts.
    bool IsArmedInput(int line) const;
    uint64_t EdgeEvents(int line) const;
    // Reads of the line's value file that gave level (0 or 1): what a program polling the line has seen.
    uint64_t ValueReads(int line, int level) const;
    // A fast input passed falls and rises between two looks and shows level now; counted as edges,
    // unless a knob holds the line.
    void Crossed(int line, uint64_t falls, uint64_t rises, int level);
    PortStatus Port(int bank) const;
    void WritePort(int bank, uint32_t set, uint32_t clear);

    // Inputs that change for other reasons (the converter, the knobs) raise their edge when noticed.
    void Advance(double seconds, Clock::time_point now) override;

    void Opened(DeviceNode& node) override;
    bool SignalsEdges(const DeviceNode& node) const override;
    bool HasEdge(const DeviceNode& node) const override;

protected:
    std::string FolderName(int line) const override;
    int ObjectNamed(const std::string& folderName) const override;
    std::vector<std::string> ExportedTexts(int line) const override;
    // Lines named by the claimed_lines knob.
    int HeldByDriver(int line) const override;
    void Exported(int line) override;
    void Unexported(int line) override;
    int StoreAttribute(int attribute, int line, const std::string& text, std::string& shown) override;
    void Adopt(int line, const std::vector<std::string>& texts) override;
    bool Show(DeviceNode& node, std::string& text) override;

private:
    enum Attribute
    {
        DirectionAttribute,
        EdgeAttribute,
        ValueAttribute,
    };

    struct Line
    {
        bool output = false;
        bool outputLevel = false;
        int edge = 0;  // 0 none, 1 rising, 2 falling, 3 both
        uint64_t events = 0;
        uint64_t reads[2] = {0, 0};
        int lastInput = -1;
    };

    int InputLevel(int line) const;
    // A read of the value file samples what drives the input.
    int ReadPinLevel(int line);
    void CountEdge(Line& line, bool rising, uint64_t count);
    int SetDirection(int line, const std::string& text, std::string& shown);
    int SetEdge(int line, const std::string& text, std::string& shown);
    int SetValue(int line, const std::string& text, std::string& shown);

    Line m_lines[kLines];
    LineInput* m_inputs[kLines] = {};
};

#endif
