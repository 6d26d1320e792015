#ifndef PLATFORM_SIMULATION_PORTREGISTERSMODEL_H
#define PLATFORM_SIMULATION_PORTREGISTERSMODEL_H

#include "Platform/Simulation/SimulatedDevice.h"

class GpioModel;
class InstrumentCore;

// /dev/mem: the physical address space as a sparse file, mapped for real. The page of the port
// controller gets its registers' meaning at every map and unmap of it: the set and clear output
// registers written since drive the lines, and the status registers show the lines again.
class PortRegistersModel : public SimulatedDevice
{
public:
    static constexpr const char* kPath = "/dev/mem";

    PortRegistersModel(InstrumentCore& core, GpioModel& gpio);
    ~PortRegistersModel() override;
    PortRegistersModel(const PortRegistersModel&) = delete;
    PortRegistersModel& operator=(const PortRegistersModel&) = delete;

    void Populate() override;
    bool Find(const std::string& boardPath, DeviceNode& node) const override;
    void Remap(off_t offset, size_t length) override;

private:
    InstrumentCore& m_core;
    GpioModel& m_gpio;
    int m_fd = -1;
    void* m_page = nullptr;  // the simulation's own view of the port controller's registers
};

#endif
