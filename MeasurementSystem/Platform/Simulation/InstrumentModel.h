#ifndef PLATFORM_SIMULATION_INSTRUMENTMODEL_H
#define PLATFORM_SIMULATION_INSTRUMENTMODEL_H

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Simulation/InstrumentKnobs.h"
#include "Platform/Simulation/SimulationJournal.h"

// The one physical model of the instrument behind the simulated kernel interfaces: port lines, PWM
// channels, the reagent pump with its home flag, stir bar, sample valve and cell, the detector's
// converter on the SPI bus, and the analog multiplexer in front of the board ADC. Deterministic: its
// state follows from what was written and from the time that has passed. Thread-safe; every effective
// change goes to the journal.
//
// Lines are numbered port * 32 + pin (PB18 is 50), as the sysfs GPIO interface numbers them.
//
// Knobs (<root>/simulation/instrument.conf, every key optional, defaults in brackets):
//   dark [1000], gain [4000000], sample_transmittance [0.5]   detector count model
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
//   spi_read_fault [none]             "short" (half the bytes) or "error" (EIO) on every SPI read
//   missing []                        board paths that do not exist (e.g. /dev/spidev32765.1)
//   mux_input_<n>                     volts on multiplexer input n, in place of the model's
//   input_<line> (e.g. input_PA7)     level 0 or 1 of an input line that nothing else drives
//   lamp_connected [yes], lamp_led_voltage [0.787], lamp_loop_voltage [1.0]
//   sense_idle [0.2], sense_pump [1.0], sense_stir [0.1], sense_sound [0.5]
//                                     self-test sense input (multiplexer input 7) and what adds to it;
//                                     sound counts while <root>/simulation/sound.playing exists
class InstrumentModel
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kBanks = 4;
    static constexpr int kLines = kBanks * 32;
    static constexpr int kPwmChannels = 4;
    static constexpr int kIioChannels = 12;
    static constexpr int kMuxChannels = 16;
    static constexpr int kMuxAdcChannel = 6;

    // Wiring of the instrument.
    static constexpr int kPumpPwm = 1;
    static constexpr int kStirPwm = 2;
    static constexpr int kValvePwm = 3;
    static constexpr int kChipSelect = 0;        // PA0
    static constexpr int kPumpEnable = 2;        // PA2, active low
    static constexpr int kPumpCurrent0 = 4;      // PA4, PA5, PA6: current level bits 0-2
    static constexpr int kEndOfConversion = 21;  // PA21, low when a result is ready
    static constexpr int kStirEnable = 32 + 15;  // PB15, active low
    static constexpr int kHomeSensor = 32 + 18;  // PB18
    static constexpr int kMuxSelect0 = 64 + 27;  // PC27, PC28, PC31
    static constexpr int kMuxSelect1 = 64 + 28;
    static constexpr int kMuxSelect2 = 64 + 31;
    static constexpr int kMuxBank = 96 + 10;     // PD10: 1 selects inputs 0-7
    static constexpr int kLampFirstLine = 96 + 16;  // PD16..PD21 sensed on multiplexer inputs 1..6

    struct PwmState
    {
        bool enabled = false;
        uint64_t period = 0;      // ns
        uint64_t dutyCycle = 0;   // ns
    };

    struct PortStatus
    {
        uint32_t output = 0;      // output status register
        uint32_t outputData = 0;  // output data status register
        uint32_t pinData = 0;     // pin data status register
    };

    explicit InstrumentModel(const std::string& root);
    InstrumentModel(const InstrumentModel&) = delete;
    InstrumentModel& operator=(const InstrumentModel&) = delete;

    static std::string LineName(int line);

    // Paths named by the "missing" knob (and everything below them) do not exist.
    bool IsMissing(const std::string& boardPath);
    void Note(const std::string& event);

    // sysfs GPIO: the kernel's checks, results 0 or an errno value. The text written to the attribute
    // file afterwards is returned in shown.
    int CheckLineNumber(int line) const;
    void LineExported(int line);
    void LineUnexported(int line);
    void AdoptLine(int line, const std::string& direction, const std::string& edge, const std::string& value);
    int SetDirection(int line, const std::string& text, std::string& shown);
    int SetEdge(int line, const std::string& text, std::string& shown);
    int SetValue(int line, const std::string& text, std::string& shown);
    std::string DirectionText(int line);
    std::string EdgeText(int line);
    int PinLevel(int line);
    uint64_t EdgeEvents(int line);
    // Blocks until one of lines[i] has counted edges beyond seen[i] or the time-out passes (negative:
    // no limit). Sets fired[i] and returns how many fired.
    int WaitForEdges(const std::vector<int>& lines, const std::vector<uint64_t>& seen, std::vector<bool>& fired,
                     int timeoutMs);

    // sysfs PWM.
    void PwmExported(int channel);
    void PwmUnexported(int channel);
    void AdoptPwm(int channel, const std::string& enable, const std::string& period, const std::string& duty);
    int SetPwmEnable(int channel, const std::string& text, std::string& shown);
    int SetPwmPeriod(int channel, const std::string& text, std::string& shown);
    int SetPwmDutyCycle(int channel, const std::string& text, std::string& shown);
    PwmState Pwm(int channel);

    // Parallel I/O controller registers (/dev/mem).
    PortStatus Port(int bank);
    void WritePort(int bank, uint32_t set, uint32_t clear);

    // The SPI bus and the detector's converter. Ioctl results are 0 or an errno value.
    int SpiIoctlFault(const std::string& name);
    int SetSpiMode(uint8_t mode);
    int SetSpiBitsPerWord(uint8_t bits);
    int SetSpiSpeed(uint32_t speed);
    uint8_t SpiMode();
    uint8_t SpiBitsPerWord();
    uint32_t SpiSpeed();
    // Bytes clocked out to the converter; every whole word is a command.
    void SpiWrite(const uint8_t* bytes, size_t count);
    // Bytes clocked in: the finished reading, or the last command echoed when there is none.
    // Returns the count or -errno (the spi_read_fault knob).
    ssize_t SpiRead(uint8_t* bytes, size_t count);

    // Board ADC (IIO).
    long IioRaw(int channel);
    static const char* IioScaleText() { return "1.024"; }

    // State for tests and tools.
    double PumpAngle();  // degrees turned since power-up plus the start angle (not wrapped)
    bool PumpRunning();
    double PumpDegreesPerSecond();
    int PumpCurrentLimit();
    bool StirBarRunning();
    bool ValveOpen();
    bool CellHoldsSample();
    double Light();
    long DetectorCount();
    int HomeSensorLevel();
    int SelectedMuxChannel();
    double MuxVoltage(int channel);
    unsigned ConversionsStarted();
    std::vector<std::string> JournalEvents() const;

private:
    struct Line
    {
        bool output = false;
        bool outputLevel = false;
        int edge = 0;  // 0 none, 1 rising, 2 falling, 3 both
        uint64_t events = 0;
        int lastInput = -1;
    };

    void Sync(Clock::time_point now);
    void Advance(Clock::time_point now);
    void CountHomeEdges(double from, double to);
    void CountEdge(Line& line, bool rising, uint64_t count);
    void Settle();
    Clock::time_point NextChange(Clock::time_point now);

    int InputLevel(int line, Clock::time_point now);
    int PinLevelLocked(int line, Clock::time_point now);
    bool DrivenLow(int line) const;
    bool HomeFlagAt(double angle) const;
    std::string HomeStuck() const;
    int BouncedHomeLevel(int level);
    bool ConversionReady(Clock::time_point now) const;
    bool PumpConditions(double& rate) const;
    bool StirConditions() const;
    bool ValveConditions() const;
    int CurrentLimitLocked() const;
    double LightLocked() const;
    long DetectorCountLocked() const;
    long ConverterValueLocked() const;
    int SelectedMuxChannelLocked(Clock::time_point now);
    double MuxVoltageLocked(int channel, Clock::time_point now);
    int CheckPwmChannel(int channel) const;

    std::string m_root;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    InstrumentKnobs m_knobs;
    SimulationJournal m_journal;

    Line m_lines[kLines];
    PwmState m_pwm[kPwmChannels];

    double m_pumpAngle;
    double m_pumpRate = 0.0;
    bool m_pumpRunning = false;
    Clock::time_point m_lastAdvance;
    bool m_stirRunning = false;
    bool m_valveOpen = false;
    bool m_cellSample = false;

    uint8_t m_spiMode = 0;
    uint8_t m_spiBits = 8;
    uint32_t m_spiSpeed = 1000000;
    uint16_t m_lastCommand = 0;
    int m_conversionChannel = 0;
    bool m_conversionPending = false;
    Clock::time_point m_conversionDue;
    unsigned m_conversions = 0;
    bool m_bouncedHigh = false;  // what the last bounced read of the home sensor gave
};

#endif
