/*
 * Builds and takes apart a frame's payload, kept in two forms: the content in m_data and the wire
 * form in m_buffer. Adding goes from content to wire: items are appended to m_data, then GetBuffer
 * rebuilds m_buffer from it and Finalize puts the CRC behind. Receiving goes the other way:
 * SetReceived stores the wire bytes and GetData cuts the content out of them. m_length counts the
 * content alone and so marks where the CRC begins.
 */
#include "Frameworks/IPC/Networking/PayloadContainer.h"

#include <algorithm>
#include <cstring>

#include "Frameworks/IPC/Networking/ByteOrder.h"
#include "Frameworks/IPC/Networking/CRC32.h"
#include "Frameworks/Messaging/MeasurementMessage.h"

namespace
{
const CRC32& Crc()
{
    static const CRC32 crc;
    return crc;
}
}  // namespace

PayloadContainer::PayloadContainer() = default;

PayloadContainer::PayloadContainer(uint32_t length)
{
    SetLength(length);
}

PayloadContainer& PayloadContainer::operator=(const PayloadContainer& other)
{
    // Without this check a self-assignment would clear its own content below.
    if (this != &other)
    {
        m_length = other.m_length;
        m_buffer = other.m_buffer;
        m_crc = other.m_crc;
        m_data.clear();
        m_dataText.clear();
    }
    return *this;
}

void PayloadContainer::Reset()
{
    m_buffer.clear();
    m_data.clear();
    m_length = 0;
    m_crc = 0xFFFFFFFFU;
}

void PayloadContainer::SetLength(uint32_t length)
{
    Reset();
    m_length = length;
}

// Expects the content in m_buffer already, as GetBuffer arranges: 20 bytes of it grow to 24, with
// the CRC in bytes 20 to 23.
void PayloadContainer::Finalize()
{
    m_buffer.resize(static_cast<size_t>(m_length) + 4, 0);
    WriteLittleEndian(m_buffer.data() + m_length, 4, Crc().Compute(m_data));
}

const std::vector<uint8_t>& PayloadContainer::GetBuffer()
{
    m_buffer = m_data;
    Finalize();
    return m_buffer;
}

void PayloadContainer::SetReceived(std::vector<uint8_t> wire)
{
    Reset();
    // 24 wire bytes give a length of 20; fewer than 4 cannot hold a CRC and count as empty
    // content.
    m_length = wire.size() >= 4 ? static_cast<uint32_t>(wire.size() - 4) : 0;
    m_buffer = std::move(wire);
}

const std::vector<uint8_t>& PayloadContainer::GetData()
{
    // SetLength can announce more bytes than the buffer holds; the smaller count keeps the copy
    // inside it.
    const size_t length = std::min<size_t>(m_length, m_buffer.size());
    m_data.assign(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
    return m_data;
}

StdString PayloadContainer::GetDataString()
{
    const std::vector<uint8_t>& data = GetData();
    m_dataText = StdString(std::string(data.begin(), data.end()));
    return m_dataText;
}

void PayloadContainer::AddTimeStamp(const TimeInfo& time)
{
    AppendLittleEndian32(m_data, static_cast<uint32_t>(time.GetSeconds()));
    AppendLittleEndian32(m_data, static_cast<uint32_t>(time.GetNanoseconds()));
    m_length = static_cast<uint32_t>(m_data.size());
}

void PayloadContainer::AddBody(const uint8_t* bytes, size_t size)
{
    AddTimeStamp(TimeInfo());
    m_data.insert(m_data.end(), bytes, bytes + size);
    m_length = static_cast<uint32_t>(m_data.size());
    GetBuffer();
}

void PayloadContainer::AddString(const StdString& text)
{
    std::vector<uint8_t> body(text.begin(), text.end());
    body.push_back(0);
    AddBody(body.data(), body.size());
}

void PayloadContainer::AddBytes(const std::vector<uint8_t>& bytes)
{
    AddBody(bytes.data(), bytes.size());
}

void PayloadContainer::AddSamples(const std::list<AdcSample>& samples)
{
    std::vector<uint8_t> body;
    // Three samples make 36 bytes, which go behind an 8-byte time stamp; an empty list still adds
    // the stamp.
    body.reserve(samples.size() * 12);
    for (const AdcSample& sample : samples)
    {
        AppendLittleEndian32(body, sample.seconds);
        AppendLittleEndian32(body, sample.nanoseconds);
        AppendLittleEndian32(body, static_cast<uint32_t>(sample.value));
    }
    AddBytes(body);
}

void PayloadContainer::AddMeasurement(const DataMessage* message)
{
    if (message != nullptr && message->GetDataType() == MEASUREMENT_DATA_MESSAGE)
    {
        const MeasurementResults results = static_cast<const MeasurementMessage*>(message)->GetMeasurementResults();
        AddTimeStamp(results.GetTime());
        const double chlorine = results.GetChlorine();
        uint64_t bits = 0;
        // The bit pattern goes out low word first: 1.0 is 0x3FF0000000000000 and becomes 00 00 00
        // 00 00 00 F0 3F.
        std::memcpy(&bits, &chlorine, sizeof bits);
        AppendLittleEndian32(m_data, static_cast<uint32_t>(bits));
        AppendLittleEndian32(m_data, static_cast<uint32_t>(bits >> 32));
        m_length = static_cast<uint32_t>(m_data.size());
    }
    GetBuffer();
}

void PayloadContainer::ComputeCRC()
{
    m_crc = Crc().Compute(GetData());
}

// Compares with the CRC that ComputeCRC stored, not with the four bytes at the end of the wire
// form.
bool PayloadContainer::VerifyCRC()
{
    return Crc().Compute(GetData()) == m_crc;
}
