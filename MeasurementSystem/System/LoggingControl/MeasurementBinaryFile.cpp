/*
 * Stores measurement points as checksummed records through one stream and reads them back.
 * WritePoint sends a point through the buffer, which computes its CRC, before writing the record;
 * WriteAll writes the CRCs the points already carry; ReadAll refills the buffer and recomputes
 * each CRC to check it. Words are built by shifting, so the layout does not depend on the
 * machine's byte order. m_lastResult keeps the outcome of the latest Open, WritePoint, WriteAll or
 * ReadAll.
 */
#include "System/LoggingControl/MeasurementBinaryFile.h"

#include <cstring>

namespace
{
// Copies the bit pattern without converting the value: 1.0F gives 0x3F800000, where a cast would
// give 1.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
}  // namespace

MeasurementBinaryFile::MeasurementBinaryFile(const char* path, std::ios_base::openmode mode, bool write)
    : m_path(path != nullptr ? path : "")
{
    Open(m_path, mode, write);
}

MeasurementBinaryFile::MeasurementBinaryFile(const StdString& path, std::ios_base::openmode mode, bool write)
    : m_path(path)
{
    Open(m_path, mode, write);
}

MeasurementBinaryFile::MeasurementBinaryFile(bool write)
{
    Open(m_path, std::ios_base::binary | std::ios_base::in, write);
}

bool MeasurementBinaryFile::Open(const StdString& path, std::ios_base::openmode mode, bool write)
{
    m_lastResult = false;
    if (m_file.is_open())
    {
        m_file.close();
    }
    // Drops error flags left by the previous file or its close, so that they do not count against
    // the new one.
    m_file.clear();
    if (write)
    {
        // An output-only open without app empties an existing file; in | app becomes out | app,
        // which keeps the old records.
        mode = (mode & ~std::ios_base::in) | std::ios_base::out;
    }
    else
    {
        mode = (mode & ~std::ios_base::out) | std::ios_base::in;
    }
    m_path = path;
    if (!m_path.empty())
    {
        m_file.open(m_path, mode | std::ios_base::binary);
    }
    m_lastResult = m_file.is_open();
    return m_lastResult;
}

bool MeasurementBinaryFile::Close()
{
    if (!m_file.is_open())
    {
        return false;
    }
    m_file.close();
    return true;
}

bool MeasurementBinaryFile::Write(const void* bytes, int count)
{
    if (bytes == nullptr || count <= 0)
    {
        return false;
    }
    m_file.write(static_cast<const char*>(bytes), count);
    return m_file.good();
}

bool MeasurementBinaryFile::ReadBytes(void* destination, size_t count)
{
    if (destination == nullptr || count == 0)
    {
        return false;
    }
    // Reading exactly up to the end leaves the stream good; only asking for more fails it. With 7
    // bytes left, one word is read and the next gives false.
    m_file.read(static_cast<char*>(destination), static_cast<std::streamsize>(count));
    return m_file.good();
}

std::streamoff MeasurementBinaryFile::GetFileSize()
{
    if (!m_file.is_open())
    {
        return 0;
    }
    const std::streampos position = m_file.tellg();
    m_file.seekg(0, std::ios_base::end);
    const std::streamoff end = m_file.tellg();
    m_file.seekg(position);
    return end < 0 ? 0 : end;
}

bool MeasurementBinaryFile::WriteWord(uint32_t value)
{
    // The low byte goes first: 0x01020304 is stored as 04 03 02 01.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Write(bytes, sizeof bytes);
}

bool MeasurementBinaryFile::WriteRecord(uint32_t crc, int32_t seconds, float measurement)
{
    return WriteWord(crc) && WriteWord(static_cast<uint32_t>(seconds)) && WriteWord(FloatBits(measurement));
}

bool MeasurementBinaryFile::ReadWord(uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, sizeof bytes))
    {
        return false;
    }
    // The casts come before the shifts because a byte would otherwise be promoted to int, and a
    // high byte shifted by 24 could run into the sign bit.
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

bool MeasurementBinaryFile::WritePoint(const MeasurementDataPoint& point)
{
    // A closed file stores nothing, whatever the previous operation gave.
    m_lastResult = false;
    if (!m_file.is_open())
    {
        return false;
    }
    m_lastPoint = point;
    // Has to come before the write, because it sets the CRC that GetLastCRC returns. The point
    // stays in the buffer even when its record fails.
    if (m_buffer.AddPoint(m_lastPoint))
    {
        m_lastResult = WriteRecord(m_buffer.GetLastCRC(), m_lastPoint.GetSeconds(), m_lastPoint.GetMeasurement());
        m_file.flush();
        // The flush is where a full disk shows.
        m_lastResult = m_lastResult && m_file.good();
    }
    return m_lastResult;
}

bool MeasurementBinaryFile::WriteAll(const MeasurementPointBuffer& buffer)
{
    m_lastResult = false;
    if (!m_file.is_open())
    {
        return false;
    }
    MeasurementDataPoint point;
    for (size_t i = 0; buffer.GetPoint(i, point); ++i)
    {
        // Overwriting the result loses no failure: a failed stream stays failed, so the later
        // records give false too. An empty buffer leaves the result false.
        m_lastResult = WriteRecord(point.GetCRC(), point.GetSeconds(), point.GetMeasurement());
    }
    return m_lastResult;
}

const MeasurementPointBuffer& MeasurementBinaryFile::ReadAll()
{
    m_lastResult = false;
    if (!m_file.is_open())
    {
        return m_buffer;
    }
    // A previous read that hit the end leaves the stream failed, and tellg would then not tell.
    m_file.clear();
    const std::streampos position = m_file.tellg();
    m_file.seekg(0, std::ios_base::beg);
    m_buffer.Clear();

    const std::streamoff size = GetFileSize();
    bool corrupted = false;
    // A cut-off record at the end stops the loop without spoiling the result: 29 bytes give two
    // points, and the last 5 bytes are ignored. An empty file gives false.
    while (m_file.good() && m_file.tellg() < size)
    {
        uint32_t crc;
        uint32_t seconds;
        uint32_t measurement;
        if (!ReadWord(crc) || !ReadWord(seconds) || !ReadWord(measurement))
        {
            break;
        }
        const MeasurementDataPoint point(static_cast<int32_t>(seconds), BitsFloat(measurement), crc);
        if (MeasurementPointBuffer::ComputeCRC(point.GetSeconds(), point.GetMeasurement()) != crc)
        {
            corrupted = true;
            // Records have a fixed size, so reading goes on at the next one.
            continue;
        }
        m_lastResult = m_buffer.AddPoint(point);
    }
    m_lastResult = m_lastResult && !corrupted;

    // A seek on a failed stream would do nothing, so the flags go first.
    m_file.clear();
    m_file.seekg(position);
    return m_buffer;
}
