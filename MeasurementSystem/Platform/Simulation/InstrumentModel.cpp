/*
 * Builds the chip models around one shared core, wires them to each other and sends a board path
 * to the device that answers it. Populate and Find both walk the same device table, which is
 * filled once in the constructor.
 */
#include "Platform/Simulation/InstrumentModel.h"

// The models hold references to the core and to each other, so the members must be declared in the
// order in which they depend on one another.
InstrumentModel::InstrumentModel(const std::string& root)
    : m_core(root),
      m_gpio(m_core),
      m_registers(m_core, m_gpio),
      m_pwm(m_core),
      m_fluidics(m_core, m_gpio, m_pwm),
      m_optics(m_core, m_pwm, m_fluidics),
      m_converter(m_core, m_optics),
      m_analogInputs(m_core, m_gpio),
      m_lamp(m_core, m_gpio),
      m_selfTestSense(m_core, m_fluidics),
      m_devices({
          {GpioModel::kPath, &m_gpio},
          {PwmChipModel::kPath, &m_pwm},
          {ConverterModel::kPath, &m_converter},
          {PortRegistersModel::kPath, &m_registers},
          {AnalogInputsModel::kPath, &m_analogInputs},
      })
{
    // The lines look at their inputs after the parts that drive them have moved on.
    m_core.Add(m_fluidics);
    m_core.Add(m_converter);
    m_core.Add(m_gpio);

    m_gpio.Connect(Board::kHomeSensor, m_fluidics);
    m_gpio.Connect(Board::kConverterEndOfConversion, m_converter);
    // The board drives the converter's chip select high from power-up.
    m_gpio.DriveAtPowerUp(Board::kConverterChipSelect, true);

    m_lamp.ConnectTo(m_analogInputs);
    m_analogInputs.Connect(Board::kSelfTestSenseInput, m_selfTestSense);
}

void InstrumentModel::Populate()
{
    InstrumentCore::Session session(m_core);
    for (const auto& [path, device] : m_devices)
    {
        device->Populate();
    }
}

// The added slash keeps a longer name from matching: "/dev/memory" does not belong to "/dev/mem".
// The first matching entry decides, and its device may still answer false.
bool InstrumentModel::Find(const std::string& boardPath, DeviceNode& node) const
{
    for (const auto& [path, device] : m_devices)
    {
        if (boardPath == path || boardPath.compare(0, path.size() + 1, path + "/") == 0)
        {
            return device->Find(boardPath, node);
        }
    }
    return false;
}
