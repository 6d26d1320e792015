#ifndef DRIVERS_SPI_H
#define DRIVERS_SPI_H

#include <cstddef>
#include <cstdint>

#include "Frameworks/Utilities/StdString.h"
#include "Platform/BoardWiring.h"

// One spidev device with its mode, word size and clock. Failures are printed on stderr.
class SPI
{
public:
    // The detector converter's bus.
    static constexpr const char* kDefaultDevice = Board::kConverterSpiDevice;

    // Mode 0, 16 bits per word, 3 MHz on the default device.
    SPI();
    SPI(const StdString& path, uint8_t mode, uint32_t speed, uint8_t bitsPerWord);
    ~SPI();
    SPI(const SPI&) = delete;
    SPI& operator=(const SPI&) = delete;

    bool Open(const StdString& path);
    bool Close();

    // Plain write and read on the device; true only when exactly count bytes moved.
    bool Write(const void* buffer, size_t count);
    bool Read(void* buffer, size_t count);

    // One full-duplex transfer of the whole buffer.
    bool Transfer(uint8_t* buffer, size_t length);
    // One message of one transfer per word.
    bool TransferWords(uint8_t* buffer, size_t byteLength);

    bool IsValid() const { return m_valid; }
    uint8_t GetMode() const { return m_mode; }
    uint8_t GetBitsPerWord() const { return m_bitsPerWord; }
    uint32_t GetSpeed() const { return m_speed; }

private:
    uint8_t m_mode = 0;
    uint8_t m_bitsPerWord = 16;
    uint32_t m_speed = 3000000;
    int m_fd = -1;
    bool m_valid = false;
};

#endif
