#ifndef PLATFORM_SIMULATION_INSTRUMENTMODEL_H
#define PLATFORM_SIMULATION_INSTRUMENTMODEL_H

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/AnalogInputsModel.h"
#include "Platform/Simulation/ConverterModel.h"
#include "Platform/Simulation/FluidicsModel.h"
#include "Platform/Simulation/GpioModel.h"
#include "Platform/Simulation/InstrumentCore.h"
#include "Platform/Simulation/LampModel.h"
#include "Platform/Simulation/OpticsModel.h"
#include "Platform/Simulation/PortRegistersModel.h"
#include "Platform/Simulation/PwmChipModel.h"
#include "Platform/Simulation/SelfTestSenseModel.h"

// The one physical model of the instrument behind the simulated kernel interfaces, built from one model
// per chip or subsystem that share one clock and one lock (InstrumentCore): the port lines and their
// registers, the PWM chip, the fluidics (reagent pump with its home flag, stir bar, sample valve, cell),
// the optics, the detector's converter on the SPI bus, and the analog multiplexer in front of the board
// ADC with the lamp and the self-test sense on its inputs. Deterministic: its state follows from what
// was written and from the time that has passed. Thread-safe; every effective change goes to the journal.
//
// Knobs (<root>/simulation/instrument.conf, every key optional, defaults in brackets):
//   dark [1000], gain [4000000], sample_transmittance [0.5]   detector count model
//   sample_chlorine []                the sample's chlorine in mg/L, through the configured cell constant;
//                                     sample_transmittance wins when both are set
//   emitter_channel [0]               PWM channel of the LED emitter
//   conversion_ms [20]                converter's conversion time
//   temperature [25]                  converter's internal temperature, degrees Celsius
//   converter_stuck [no]              the conversion never finishes
//   home_angle [180], home_width [20] the home flag (sensor reads 0 over it), degrees
//   pump_start_angle [0]              pump angle at power-up
//   home_sensor_stuck [no]            "high" or "low": the sensor line never changes
//   home_sensor_bounce [no]           once the pump has turned past the flag, reads of the sensor off
//                                     the flag give 1 and 0 by turns (it never settles)
//   spi_fail [none]                   wr_mode, rd_mode, wr_bits, rd_bits, wr_speed or rd_speed fails
//   spi_read_fault [none]             "short" (half the bytes) or "error" (EIO) on every SPI read;
//                                     "hang": every read() of the SPI node never returns, as on a bus
//                                     stuck in its kernel driver
//   missing []                        board paths that do not exist (e.g. /dev/spidev32765.1)
//   claimed_lines []                  lines a kernel driver holds (e.g. PD16 PD17): exporting one fails
//                                     with EBUSY
//   mux_input_<n>                     volts on multiplexer input n, in place of the model's
//   input_<line> (e.g. input_PA7)     level 0 or 1 of an input line that nothing else drives
//   lamp_connected [yes], lamp_led_voltage [0.787], lamp_loop_voltage [1.0]
//   sense_idle [0.2], sense_pump [1.0], sense_stir [0.1], sense_sound [0.5]
//                                     self-test sense input (multiplexer input 7) and what adds to it;
//                                     sound counts while a play has its mark in <root>/simulation/sound.playing
//   sound_play_ms [1500]              how long one play of the aplay stand-in lasts (SimulatedSoundTools)
class InstrumentModel
{
public:
    using PwmState = PwmChipModel::Channel;

    explicit InstrumentModel(const std::string& root);
    InstrumentModel(const InstrumentModel&) = delete;
    InstrumentModel& operator=(const InstrumentModel&) = delete;

    InstrumentCore& Core() { return m_core; }
    // Creates every device's nodes under the root; once, before any call reaches them.
    void Populate();
    // Names the node at the board path and the device that answers it; false for any other path.
    bool Find(const std::string& boardPath, DeviceNode& node) const;
    bool IsMissing(const std::string& boardPath) { return InSession([&] { return m_core.IsMissing(boardPath); }); }

    // State for tests and tools; each call looks at one moment.
    int PinLevel(int line) { return InSession([&] { return m_gpio.PinLevel(line); }); }
    PwmState Pwm(int channel) { return InSession([&] { return m_pwm.State(channel); }); }
    uint8_t SpiMode() { return InSession([&] { return m_converter.SpiMode(); }); }
    uint8_t SpiBitsPerWord() { return InSession([&] { return m_converter.SpiBitsPerWord(); }); }
    uint32_t SpiSpeed() { return InSession([&] { return m_converter.SpiSpeed(); }); }
    // Degrees turned since power-up plus the start angle (not wrapped).
    double PumpAngle() { return InSession([&] { return m_fluidics.PumpAngle(); }); }
    bool PumpRunning() { return InSession([&] { return m_fluidics.PumpRunning(); }); }
    double PumpDegreesPerSecond() { return InSession([&] { return m_fluidics.PumpDegreesPerSecond(); }); }
    int PumpCurrentLimit() { return InSession([&] { return m_fluidics.PumpCurrentLimit(); }); }
    bool StirBarRunning() { return InSession([&] { return m_fluidics.StirBarRunning(); }); }
    bool ValveOpen() { return InSession([&] { return m_fluidics.ValveOpen(); }); }
    bool CellHoldsSample() { return InSession([&] { return m_fluidics.CellHoldsSample(); }); }
    double Light() { return InSession([&] { return m_optics.Light(); }); }
    long DetectorCount() { return InSession([&] { return m_optics.DetectorCount(); }); }
    double SampleTransmittance() { return InSession([&] { return m_optics.SampleTransmittance(); }); }
    int HomeSensorLevel() { return PinLevel(Board::kHomeSensor.Number()); }
    // Reads of the line's value file that gave level.
    uint64_t ValueReads(int line, int level) { return InSession([&] { return m_gpio.ValueReads(line, level); }); }
    int SelectedMuxChannel() { return InSession([&] { return m_analogInputs.SelectedInput(); }); }
    double MuxVoltage(int channel) { return InSession([&] { return m_analogInputs.InputVolts(channel); }); }
    unsigned ConversionsStarted() { return InSession([&] { return m_converter.ConversionsStarted(); }); }
    std::vector<std::string> JournalEvents() const { return m_core.JournalEvents(); }

    // For tests: the instrument's time moves on only while a call waits for it (InstrumentCore::HoldTime).
    void HoldTime() { InSession([&] { m_core.HoldTime(); }); }
    // The held time, when it is held.
    bool HeldTime(InstrumentCore::Clock::time_point& now) { return InSession([&] { return m_core.HeldTime(now); }); }
    // For tests, with the time held: moves it on by length (InstrumentCore::AdvanceTime).
    void AdvanceTime(std::chrono::nanoseconds length) { InSession([&] { m_core.AdvanceTime(length); }); }

private:
    template <typename Look>
    auto InSession(Look look) -> decltype(look())
    {
        InstrumentCore::Session session(m_core);
        return look();
    }

    InstrumentCore m_core;
    GpioModel m_gpio;
    PortRegistersModel m_registers;
    PwmChipModel m_pwm;
    FluidicsModel m_fluidics;
    OpticsModel m_optics;
    ConverterModel m_converter;
    AnalogInputsModel m_analogInputs;
    LampModel m_lamp;
    SelfTestSenseModel m_selfTestSense;
    // Which device answers a path: the device's own node, or everything below its folder.
    std::vector<std::pair<std::string, SimulatedDevice*>> m_devices;
};

#endif
