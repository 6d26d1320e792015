/*
 * Gives the voltage the lamp puts on a multiplexer input, worked out at each call from the knobs
 * and the port lines' levels, with no state of its own.
 */
#include "Platform/Simulation/LampModel.h"

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/GpioModel.h"
#include "Platform/Simulation/InstrumentCore.h"

LampModel::LampModel(const InstrumentCore& core, const GpioModel& gpio) : m_core(core), m_gpio(gpio)
{
}

void LampModel::ConnectTo(AnalogInputsModel& inputs) const
{
    inputs.Connect(Board::kLampLoopVoltageInput, *this);
    for (const Board::LampLed& led : Board::kLampLeds)
    {
        inputs.Connect(led.checkInput, *this);
    }
}

bool LampModel::Lit(int led) const
{
    return m_gpio.PinLevel(Board::kLampLeds[led].line.Number()) == 1;
}

double LampModel::Volts(int input) const
{
    const InstrumentKnobs& knobs = m_core.Knobs();
    if (!knobs.Flag("lamp_connected", true))
    {
        return 0.0;
    }
    // On the loop input the first lit LED decides, so two lit LEDs give the same voltage as one. A
    // check input depends on its own LED only.
    for (int led = 0; led < 6; ++led)
    {
        if (input == Board::kLampLoopVoltageInput && Lit(led))
        {
            return knobs.Number("lamp_loop_voltage", 1.0);
        }
        if (input == Board::kLampLeds[led].checkInput)
        {
            return Lit(led) ? knobs.Number("lamp_led_voltage", 0.787) : 0.0;
        }
    }
    return 0.0;
}
