#ifndef FRAMEWORKS_IPC_NETWORKING_COMMUNICATIONSCOMMAND_H
#define FRAMEWORKS_IPC_NETWORKING_COMMUNICATIONSCOMMAND_H

#include <array>
#include <cstddef>
#include <cstdint>

class TimeSpec;

// The 32 bytes that open every test-link frame, little-endian:
//   0 first address (4)   4 second address (4)   8 header byte   9 pad
//  10 flags (2): bit 0 data flag, bit 2 raw hardware address
//  12 command code (2)   14 length (3)   17 pad
//  18 period seconds (2)   20 period ten-thousandths (2)   22 pad (2)
//  24 time stamp seconds (4)   28 time stamp nanoseconds (4)
// With the data flag a request's length is its payload's content length; without it, a count.
using CommandHeader = std::array<uint8_t, 32>;

class CommunicationsCommand
{
public:
    static constexpr size_t kHeaderSize = 32;
    static constexpr uint16_t kDataFlag = 0x0001;
    static constexpr uint16_t kBinaryFormatFlag = 0x0004;
    // The most the 24-bit length states.
    static constexpr uint32_t kLongestLength = 0xFFFFFF;

    // Command code 10001, everything else 0.
    CommunicationsCommand();
    CommunicationsCommand(const CommunicationsCommand& other) = default;
    // Copies the fields; the target's padding bytes keep their values.
    CommunicationsCommand& operator=(const CommunicationsCommand& other);
    virtual ~CommunicationsCommand() = default;

    uint8_t* GetHeaderBuffer() { return m_header.data(); }
    const uint8_t* GetHeaderBuffer() const { return m_header.data(); }
    static size_t GetHeaderSize() { return kHeaderSize; }
    void Clear() { m_header.fill(0); }

    uint32_t GetFirstAddress() const;
    uint32_t GetSecondAddress() const;
    uint8_t GetHeaderByte() const { return m_header[8]; }
    uint16_t GetFlags() const;
    void SetFlags(uint16_t flags);
    uint16_t GetCommandCode() const;
    void SetCommandCode(uint16_t code);
    // The 24-bit length.
    uint32_t GetLength() const;
    uint32_t GetLengthBytes() const { return GetLength(); }
    void SetLength(uint32_t length);

    bool IsDataFlagClear() const { return (GetFlags() & kDataFlag) == 0; }
    // A payload of length + 4 bytes follows exactly when the data flag is set and the length is not 0.
    bool HasPayload() const { return !IsDataFlagClear() && GetLength() != 0; }
    bool IsBinaryFormat() const { return (GetFlags() & kBinaryFormatFlag) != 0; }
    bool GetFlagBit1() const { return (GetFlags() & 0x0002) != 0; }
    bool GetFlagBit15() const { return (GetFlags() & 0x8000) != 0; }
    static int GetZero() { return 0; }
    static bool IsCommandValid() { return true; }

    // Whole seconds and ten-thousandths, each cut toward zero (12.34567 s: 12 and 3456); a negative or
    // too long period is held at the ends of the fields.
    void SetPeriod(float seconds);
    uint16_t GetPeriodSeconds() const;
    uint16_t GetPeriodFraction() const;
    // A fraction of 10000 or more is no fraction of a second: such a period is its whole seconds.
    float GetPeriod() const;
    // The period into span as seconds and nanoseconds, when span is given; returns GetPeriod().
    float GetPeriodTimeSpec(TimeSpec* span) const;

    uint32_t GetTimeStampSeconds() const;
    uint32_t GetTimeStampNanoseconds() const;

    // Turns a copy of the request's header into the response's: addresses exchanged, length := the
    // payload size (content + 4), period 0, data flag cleared, stamped now, padding 0; the header byte,
    // the command code and the other flags stay.
    void BuildResponseHeader(uint32_t payloadSize);

private:
    uint32_t Field(size_t offset, size_t width) const;
    void SetField(size_t offset, size_t width, uint32_t value);

    CommandHeader m_header{};
};

#endif
