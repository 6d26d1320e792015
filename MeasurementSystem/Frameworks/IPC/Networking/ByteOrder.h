/*
 * Converts between integers and little-endian bytes with shifts alone, so neither the machine's
 * byte order nor the alignment of the buffer matters. Widths run from 1 to 4 bytes.
 */
#ifndef FRAMEWORKS_IPC_NETWORKING_BYTEORDER_H
#define FRAMEWORKS_IPC_NETWORKING_BYTEORDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The test link's fields are little-endian on the wire whatever the machine's own order.
inline uint32_t ReadLittleEndian(const uint8_t* bytes, size_t width)
{
    uint32_t value = 0;
    // Goes from the highest byte down: 0x11, 0x27 at width 2 gives 0x27, then 0x2711, which is
    // 10001.
    for (size_t i = width; i > 0; --i)
    {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

inline void WriteLittleEndian(uint8_t* bytes, size_t width, uint32_t value)
{
    for (size_t i = 0; i < width; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline void AppendLittleEndian32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

#endif
