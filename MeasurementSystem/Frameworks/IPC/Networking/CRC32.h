#ifndef FRAMEWORKS_IPC_NETWORKING_CRC32_H
#define FRAMEWORKS_IPC_NETWORKING_CRC32_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The CRC-32 of ISO-HDLC / IEEE 802.3 (reflected 0x04C11DB7, initial and final 0xFFFFFFFF), table driven.
class CRC32
{
public:
    CRC32();
    virtual ~CRC32() = default;

    uint32_t Compute(const std::vector<uint8_t>& bytes) const;
    uint32_t Compute(const uint8_t* bytes, size_t size) const;
    bool Check(const std::vector<uint8_t>& bytes, uint32_t expected) const;

    // The low bits bits of value in reverse order.
    static uint32_t ReflectBits(uint32_t value, int bits);

private:
    void BuildTable();

    std::vector<uint32_t> m_table;
};

#endif
