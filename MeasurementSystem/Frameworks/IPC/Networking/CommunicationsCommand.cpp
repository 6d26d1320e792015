/*
 * Keeps the frame header as the very bytes that travel on the link and reads or writes its fields
 * in place. The accessors here go through Field and SetField, which apply an offset and a width
 * from the constants below, so the buffer needs no conversion before sending. A response starts as
 * a copy of the request's header, which BuildResponseHeader then turns round.
 */
#include "Frameworks/IPC/Networking/CommunicationsCommand.h"

#include <time.h>

#include "Frameworks/IPC/Networking/ByteOrder.h"
#include "Frameworks/Utilities/TimeSpec.h"

namespace
{
constexpr size_t kFirstAddress = 0;
constexpr size_t kSecondAddress = 4;
constexpr size_t kFlags = 10;
constexpr size_t kCommandCode = 12;
constexpr size_t kLength = 14;
constexpr size_t kPeriodSeconds = 18;
constexpr size_t kPeriodFraction = 20;
constexpr size_t kStampSeconds = 24;
constexpr size_t kStampNanoseconds = 28;
// Offsets 22 and 23 form one two-byte gap; the list is per byte because assignment and
// BuildResponseHeader handle the bytes singly.
constexpr size_t kPadding[] = {9, 17, 22, 23};

constexpr uint16_t kDefaultCommandCode = 10001;
constexpr uint32_t kFractionsPerSecond = 10000;
}  // namespace

CommunicationsCommand::CommunicationsCommand()
{
    SetCommandCode(kDefaultCommandCode);
}

CommunicationsCommand& CommunicationsCommand::operator=(const CommunicationsCommand& other)
{
    if (this != &other)
    {
        // The padding is put aside, the whole header copied, and the padding put back. The copy
        // constructor, being defaulted, copies the padding too.
        std::array<uint8_t, sizeof kPadding / sizeof kPadding[0]> padding{};
        for (size_t i = 0; i < padding.size(); ++i)
        {
            padding[i] = m_header[kPadding[i]];
        }
        m_header = other.m_header;
        for (size_t i = 0; i < padding.size(); ++i)
        {
            m_header[kPadding[i]] = padding[i];
        }
    }
    return *this;
}

uint32_t CommunicationsCommand::Field(size_t offset, size_t width) const
{
    return ReadLittleEndian(m_header.data() + offset, width);
}

void CommunicationsCommand::SetField(size_t offset, size_t width, uint32_t value)
{
    WriteLittleEndian(m_header.data() + offset, width, value);
}

uint32_t CommunicationsCommand::GetFirstAddress() const
{
    return Field(kFirstAddress, 4);
}

uint32_t CommunicationsCommand::GetSecondAddress() const
{
    return Field(kSecondAddress, 4);
}

uint16_t CommunicationsCommand::GetFlags() const
{
    return static_cast<uint16_t>(Field(kFlags, 2));
}

void CommunicationsCommand::SetFlags(uint16_t flags)
{
    SetField(kFlags, 2, flags);
}

uint16_t CommunicationsCommand::GetCommandCode() const
{
    return static_cast<uint16_t>(Field(kCommandCode, 2));
}

void CommunicationsCommand::SetCommandCode(uint16_t code)
{
    SetField(kCommandCode, 2, code);
}

uint32_t CommunicationsCommand::GetLength() const
{
    return Field(kLength, 3);
}

void CommunicationsCommand::SetLength(uint32_t length)
{
    // Bits above the 24th are dropped, not held at the maximum: 0x1000005 becomes 5. Callers have
    // to stay within kLongestLength.
    SetField(kLength, 3, length & 0xFFFFFFU);
}

void CommunicationsCommand::SetPeriod(float seconds)
{
    // Written as a negated comparison so that NaN also becomes 0. Both limits must be applied
    // before the cast below, as converting a float outside the range of uint16_t is undefined.
    if (!(seconds > 0.0F))
    {
        seconds = 0.0F;
    }
    else if (seconds > 65535.0F)
    {
        seconds = 65535.0F;
    }
    const auto whole = static_cast<uint16_t>(seconds);
    // What is left after the whole seconds is scaled and cut: 2.5 s gives 2 and 5000.
    const auto fraction = static_cast<uint16_t>((seconds - static_cast<float>(whole)) * kFractionsPerSecond);
    SetField(kPeriodSeconds, 2, whole);
    SetField(kPeriodFraction, 2, fraction);
}

uint16_t CommunicationsCommand::GetPeriodSeconds() const
{
    return static_cast<uint16_t>(Field(kPeriodSeconds, 2));
}

uint16_t CommunicationsCommand::GetPeriodFraction() const
{
    return static_cast<uint16_t>(Field(kPeriodFraction, 2));
}

float CommunicationsCommand::GetPeriod() const
{
    const uint16_t fraction = GetPeriodFraction();
    float period = static_cast<float>(GetPeriodSeconds());
    // Seconds 3 with fraction 2500 gives 3.25, while 3 with 12000 gives 3.
    if (fraction < kFractionsPerSecond)
    {
        period += static_cast<float>(fraction) / static_cast<float>(kFractionsPerSecond);
    }
    return period;
}

float CommunicationsCommand::GetPeriodTimeSpec(TimeSpec* span) const
{
    if (span != nullptr)
    {
        // A fresh TimeSpec holds the clock's nanoseconds; a fraction it refuses must not leave them.
        span->SetNanoseconds(0);
        span->SetTenthsOfMillisecond(GetPeriodFraction());
        span->SetSeconds(GetPeriodSeconds());
    }
    return GetPeriod();
}

uint32_t CommunicationsCommand::GetTimeStampSeconds() const
{
    return Field(kStampSeconds, 4);
}

uint32_t CommunicationsCommand::GetTimeStampNanoseconds() const
{
    return Field(kStampNanoseconds, 4);
}

void CommunicationsCommand::BuildResponseHeader(uint32_t payloadSize)
{
    // Saved first, because the next line overwrites it.
    const uint32_t first = GetFirstAddress();
    SetField(kFirstAddress, 4, GetSecondAddress());
    SetField(kSecondAddress, 4, first);
    // The size already includes the 4 bytes beyond the content, unlike the length of a request
    // that carries data.
    SetLength(payloadSize);
    SetField(kPeriodSeconds, 2, 0);
    SetField(kPeriodFraction, 2, 0);
    // Flags 0x0005 become 0x0004, so the raw address format survives. HasPayload is then false for
    // a response, whatever its length says.
    SetFlags(static_cast<uint16_t>(GetFlags() & ~kDataFlag));
    // Assignment keeps the target's old padding, so without this loop stale bytes would go out in
    // the frame.
    for (size_t offset : kPadding)
    {
        m_header[offset] = 0;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The field holds the low 32 bits of the seconds.
    SetField(kStampSeconds, 4, static_cast<uint32_t>(now.tv_sec));
    SetField(kStampNanoseconds, 4, static_cast<uint32_t>(now.tv_nsec));
}
