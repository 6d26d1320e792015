#ifndef PLATFORM_SIMULATION_LAMPMODEL_H
#define PLATFORM_SIMULATION_LAMPMODEL_H

#include "Platform/Simulation/AnalogInputsModel.h"

class GpioModel;
class InstrumentCore;

// The remote indicator lamp on its cable, as the multiplexer senses it: while the lamp is connected
// (lamp_connected), each lit LED shows lamp_led_voltage on its check input and any lit LED puts
// lamp_loop_voltage on the loop-voltage input.
class LampModel : public AnalogSource
{
public:
    LampModel(const InstrumentCore& core, const GpioModel& gpio);

    // The multiplexer inputs it feeds.
    void ConnectTo(AnalogInputsModel& inputs) const;

    double Volts(int input) const override;

private:
    bool Lit(int led) const;

    const InstrumentCore& m_core;
    const GpioModel& m_gpio;
};

#endif
