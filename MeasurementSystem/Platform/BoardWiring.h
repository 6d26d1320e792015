#ifndef PLATFORM_BOARDWIRING_H
#define PLATFORM_BOARDWIRING_H

#include <cstdint>

// How the instrument is wired to the board: which line, PWM channel, bus and register each device is
// on. The drivers, the programs and the simulated instrument all take it from here.
namespace Board
{
// A line of the parallel I/O controller: port 0-3 stands for bank A-D, pin 0-31 for the bit.
struct Line
{
    int port;
    int pin;
    // As the sysfs GPIO interface numbers lines (PB18 is 50).
    constexpr int Number() const { return port * 32 + pin; }
};

constexpr int kPortA = 0;
constexpr int kPortB = 1;
constexpr int kPortC = 2;
constexpr int kPortD = 3;
constexpr int kPorts = 4;
constexpr int kPinsPerPort = 32;

// The port controller's registers: bank b at kPortRegisterBase + b * kPortBankStride, one bit per pin.
constexpr uint32_t kPortRegisterBase = 0xFFFFF400;
constexpr uint32_t kPortBankStride = 0x200;
constexpr uint32_t kOutputStatusRegister = 0x18;      // 1: the line is an output
constexpr uint32_t kSetOutputDataRegister = 0x30;     // writing 1 << pin drives the line high
constexpr uint32_t kClearOutputDataRegister = 0x34;   // writing 1 << pin drives the line low
constexpr uint32_t kOutputDataStatusRegister = 0x38;  // the level an output is driven to
constexpr uint32_t kPinDataStatusRegister = 0x3C;     // the line's level
constexpr uint32_t PortRegister(int port, uint32_t offset)
{
    return kPortRegisterBase + kPortBankStride * static_cast<uint32_t>(port) + offset;
}

// Channels of pwmchip0.
constexpr int kPwmChannels = 4;
constexpr int kEmitterPwmChannel = 0;  // the default; the configuration names the emitter's channel
constexpr int kPumpPwmChannel = 1;
constexpr int kStirBarPwmChannel = 2;
constexpr int kValvePwmChannel = 3;

// Reagent pump: a stepper driver with an active-low enable line and three current-limit lines (bits 0-2
// of the level), and its home sensor (0 at the stop position, 1 elsewhere).
constexpr Line kPumpEnable = {kPortA, 2};
constexpr Line kPumpDirection = {kPortA, 3};
constexpr Line kPumpCurrentLimit[3] = {{kPortA, 4}, {kPortA, 5}, {kPortA, 6}};
constexpr int kPumpSteps = 1600;  // per turn
constexpr Line kHomeSensor = {kPortB, 18};

// Stir bar: a stepper driver with an active-low enable line and no direction line.
constexpr Line kStirBarEnable = {kPortB, 15};

constexpr int kValveFrequency = 1000;  // Hz

// The detector's 24-bit converter on the SPI bus: chip select (active low) and end of conversion (low
// once a result is ready) on port A.
constexpr const char* kConverterSpiDevice = "/dev/spidev32765.1";
constexpr Line kConverterChipSelect = {kPortA, 0};
constexpr Line kConverterEndOfConversion = {kPortA, 21};

// The board ADC (IIO) and the 16-input analog multiplexer in front of its channel 6: three select lines
// pick input 0-7 of a bank, the bank line high picks inputs 0-7, low 8-15.
constexpr int kAdcChannels = 12;
constexpr int kMultiplexerAdcChannel = 6;
constexpr int kMultiplexerInputs = 16;
constexpr Line kMultiplexerSelect[3] = {{kPortC, 27}, {kPortC, 28}, {kPortC, 31}};
constexpr Line kMultiplexerBank = {kPortD, 10};

// What the multiplexer's inputs carry.
constexpr int kLampLoopVoltageInput = 0;
constexpr int kLampLoopCurrentInput = 2;  // also the blue analyzer LED's check
constexpr int kSelfTestSenseInput = 7;    // the motor and audio self-tests
constexpr int k3V3SupplyInput = 9;
constexpr int k1V8SupplyInput = 10;
constexpr int kCore1V0SupplyInput = 11;
constexpr int k1V0SupplyInput = 12;

// The remote indicator lamp's LEDs (a line driven high lights its LED), by LED number, each with the
// multiplexer input that checks it.
struct LampLed
{
    Line line;
    int checkInput;
};
constexpr LampLed kLampLeds[6] = {
    {{kPortD, 17}, 2},  // 0 blue analyzer
    {{kPortD, 16}, 1},  // 1 amber analyzer
    {{kPortD, 21}, 6},  // 2 red analyzer
    {{kPortD, 18}, 3},  // 3 blue water
    {{kPortD, 19}, 4},  // 4 amber water
    {{kPortD, 20}, 5},  // 5 red water
};

// cycletool's multiplexer has no bank line of its own: for one reading it borrows the blue water LED's
// line as its analog switch (1 for inputs 0-7, 0 for 8-15); the bank line above stays as it is.
constexpr Line kCycleToolMultiplexerSwitch = kLampLeds[3].line;

constexpr Line kSdCardPresence = {kPortD, 9};
}  // namespace Board

#endif
