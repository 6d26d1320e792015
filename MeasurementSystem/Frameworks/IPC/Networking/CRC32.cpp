/*
 * Computes a CRC-32 one byte at a time from a 256-entry table. The constructor fills the table,
 * and the const methods only read it afterwards.
 */
#include "Frameworks/IPC/Networking/CRC32.h"

namespace
{
constexpr uint32_t kPolynomial = 0x04C11DB7U;
}

CRC32::CRC32()
{
    BuildTable();
}

uint32_t CRC32::ReflectBits(uint32_t value, int bits)
{
    uint32_t reflected = 0;
    for (int i = 0; i < bits; ++i)
    {
        reflected = (reflected << 1) | ((value >> i) & 1U);
    }
    return reflected;
}

void CRC32::BuildTable()
{
    m_table.resize(256);
    for (uint32_t i = 0; i < 256; ++i)
    {
        // Index and entry are both reflected around a most-significant-bit-first division, which
        // lets Compute shift right and take bytes unreflected. Entry 1 starts as 0x80000000 and
        // ends as 0x77073096.
        uint32_t entry = ReflectBits(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
        {
            entry = (entry & 0x80000000U) != 0 ? (entry << 1) ^ kPolynomial : entry << 1;
        }
        m_table[i] = ReflectBits(entry, 32);
    }
}

uint32_t CRC32::Compute(const uint8_t* bytes, size_t size) const
{
    uint32_t crc = 0xFFFFFFFFU;
    for (size_t i = 0; i < size; ++i)
    {
        crc = (crc >> 8) ^ m_table[(crc ^ bytes[i]) & 0xFFU];
    }
    // Empty input leaves the initial value, so its CRC is 0; the ASCII digits 123456789 give
    // 0xCBF43926.
    return ~crc;
}

uint32_t CRC32::Compute(const std::vector<uint8_t>& bytes) const
{
    return Compute(bytes.data(), bytes.size());
}

bool CRC32::Check(const std::vector<uint8_t>& bytes, uint32_t expected) const
{
    return Compute(bytes) == expected;
}
