#ifndef PLATFORM_SIMULATION_ANALOGINPUTSMODEL_H
#define PLATFORM_SIMULATION_ANALOGINPUTSMODEL_H

#include <string>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/SimulatedDevice.h"

class GpioModel;

// What feeds an input of the analog multiplexer.
class AnalogSource
{
public:
    virtual ~AnalogSource() = default;
    // Volts on the input, at the core's present.
    virtual double Volts(int input) const = 0;
};

// The board ADC as the IIO interface shows it (/sys/bus/iio/devices/iio:device0: in_voltage<n>_raw,
// read fresh, and in_voltage_scale, "1.024": raw counts are millivolts), with the 16-input multiplexer
// in front of its channel 6. The multiplexer's select and bank lines pick the input; an input reads the
// mux_input_<n> knob, else its source, else the board's supply on it, else 0 V.
class AnalogInputsModel : public SysfsDevice
{
public:
    static constexpr const char* kPath = "/sys/bus/iio/devices/iio:device0";

    AnalogInputsModel(InstrumentCore& core, const GpioModel& gpio);

    // What feeds the input (not owned; it must outlive this model).
    void Connect(int input, const AnalogSource& source);

    // Within a session:
    int SelectedInput() const;
    double InputVolts(int input) const;
    long Raw(int channel) const;

    void Populate() override;
    bool Find(const std::string& boardPath, DeviceNode& node) const override;
    // Raw counts are read only, whatever is written.
    ssize_t Write(int fd, const DeviceNode& node, const void* buffer, size_t count) override;

protected:
    bool Show(DeviceNode& node, std::string& text) override;

private:
    const GpioModel& m_gpio;
    const AnalogSource* m_sources[Board::kMultiplexerInputs] = {};
};

#endif
