#ifndef DRIVERS_MEMORYMAPPEDIO_H
#define DRIVERS_MEMORYMAPPEDIO_H

#include <cstdint>

// 32-bit words of the physical address space through /dev/mem, one mapped page per access.
class MemoryMappedIO
{
public:
    MemoryMappedIO() = default;
    ~MemoryMappedIO();
    MemoryMappedIO(const MemoryMappedIO&) = delete;
    MemoryMappedIO& operator=(const MemoryMappedIO&) = delete;

    bool Open();
    bool Read(uint32_t address, uint32_t& word);
    bool Write(uint32_t address, uint32_t word);
    void Close();

private:
    int m_fd = -1;
};

// The port controller's registers, without claiming the line: bank 0-3 (A-D), pin 0-31. Errors are
// logged for MeasurementEngine.
// What ReadPin gives on any error.
constexpr int kPinUnreadable = 3;
// The line's level, 0 or 1; kPinUnreadable on any error.
int ReadPin(int bank, int pin);
// Any non-zero value drives the line high.
bool WritePin(int bank, int pin, int value);
// Whether the line is an output; false on any error.
bool ReadPinIsOutput(int bank, int pin);

#endif
