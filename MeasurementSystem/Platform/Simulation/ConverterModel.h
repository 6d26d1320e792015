#ifndef PLATFORM_SIMULATION_CONVERTERMODEL_H
#define PLATFORM_SIMULATION_CONVERTERMODEL_H

#include <cstdint>
#include <string>

#include "Platform/BoardWiring.h"
#include "Platform/Simulation/GpioModel.h"
#include "Platform/Simulation/InstrumentCore.h"
#include "Platform/Simulation/SimulatedDevice.h"

class OpticsModel;

// The detector's 24-bit converter on the spidev node: mode, word size and speed ioctls, full-duplex
// messages, and the converter's protocol. A command word starts a conversion of input 0 (the detector)
// or of the internal temperature (temperature); after conversion_ms its end-of-conversion line goes
// low and the next read clocks in the result. Knobs: converter_stuck, spi_fail, spi_read_fault.
class ConverterModel : public InstrumentPart, public SimulatedDevice, public LineInput
{
public:
    static constexpr const char* kPath = Board::kConverterSpiDevice;

    ConverterModel(InstrumentCore& core, const OpticsModel& optics);

    // Within a session:
    uint8_t SpiMode() const { return m_spiMode; }
    uint8_t SpiBitsPerWord() const { return m_spiBits; }
    uint32_t SpiSpeed() const { return m_spiSpeed; }
    unsigned ConversionsStarted() const { return m_conversions; }

    // The end-of-conversion line: low while a result waits.
    int InputLevel(int line) const override;
    // When a pending conversion finishes.
    Clock::time_point NextChange(Clock::time_point now) const override;

    void Populate() override;
    bool Find(const std::string& boardPath, DeviceNode& node) const override;
    ssize_t Write(int fd, const DeviceNode& node, const void* buffer, size_t count) override;
    ssize_t Read(int fd, DeviceNode& node, void* buffer, size_t count) override;
    bool ReadHangs(const DeviceNode& node) override;
    int Ioctl(const DeviceNode& node, unsigned long request, void* argument) override;

private:
    // An ioctl that the spi_fail knob can make fail with EIO: what apply (0 or an errno) gives, as -errno.
    template <typename Apply>
    int Refusable(const char* name, Apply apply);
    int SetMode(uint8_t mode);
    int SetBitsPerWord(uint8_t bits);
    int SetSpeed(uint32_t speed);
    int Transfer(const void* transfers, size_t size);
    // Bytes clocked out to the converter; every whole word is a command.
    void ShiftOut(const uint8_t* bytes, size_t count);
    // Bytes clocked in: the finished reading, or the last command echoed when there is none. Returns the
    // count or -errno.
    ssize_t ShiftIn(uint8_t* bytes, size_t count);
    bool ConversionReady(Clock::time_point now) const;
    long ConverterValue() const;

    InstrumentCore& m_core;
    const OpticsModel& m_optics;

    uint8_t m_spiMode = 0;
    uint8_t m_spiBits = 8;
    uint32_t m_spiSpeed = 1000000;
    uint16_t m_lastCommand = 0;
    int m_conversionChannel = 0;
    bool m_conversionPending = false;
    Clock::time_point m_conversionDue;
    unsigned m_conversions = 0;
};

#endif
