/*
 * Keeps the newest points in a queue and computes the CRC over their seconds and value. AddPoint
 * and ComputeCRC both take their bytes from AppendRecordBytes, so the CRC stored with a record can
 * be reproduced when it is read back. Points enter at the back and are trimmed at the front. Clear
 * empties the queue only; the last point and last CRC stay.
 */
#include "System/LoggingControl/MeasurementPointBuffer.h"

#include <cstring>
#include <iostream>

#include "Frameworks/IPC/Networking/CRC32.h"

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool AppendLittleEndian(uint32_t value, std::vector<uint8_t>& bytes)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    return true;
}
}  // namespace

MeasurementPointBuffer& MeasurementPointBuffer::operator=(const MeasurementPointBuffer& other)
{
    if (this != &other)
    {
        m_lastCRC = other.m_lastCRC;
        m_points = other.m_points;
    }
    return *this;
}

bool MeasurementPointBuffer::AppendBytes(uint32_t value, std::vector<uint8_t>* bytes)
{
    return AppendLittleEndian(value, bytes != nullptr ? *bytes : m_scratch);
}

bool MeasurementPointBuffer::AppendRecordBytes(int32_t seconds, float measurement, std::vector<uint8_t>& bytes)
{
    // The vector must be empty on entry: four bytes for each value make exactly CoveredBytes, and
    // any earlier content makes the result false.
    return AppendLittleEndian(static_cast<uint32_t>(seconds), bytes) &&
           AppendLittleEndian(FloatBits(measurement), bytes) && bytes.size() == CoveredBytes;
}

uint32_t MeasurementPointBuffer::ComputeCRC(int32_t seconds, float measurement)
{
    std::vector<uint8_t> bytes;
    AppendRecordBytes(seconds, measurement, bytes);
    return CRC32().Compute(bytes);
}

bool MeasurementPointBuffer::AddPoint(int32_t seconds, float measurement)
{
    const size_t before = m_points.size();
    std::vector<uint8_t> bytes;
    if (!AppendRecordBytes(seconds, measurement, bytes))
    {
        return false;
    }
    m_lastCRC = CRC32().Compute(bytes);
    m_lastPoint = MeasurementDataPoint(seconds, measurement, m_lastCRC);
    m_points.push_back(m_lastPoint);
    // With 3000 points held, the push makes 3001 and Trim drops the oldest. Below that Trim is not
    // called, since it would return false for any size other than MaximumPoints.
    if (before >= MaximumPoints)
    {
        return Trim();
    }
    return true;
}

bool MeasurementPointBuffer::AddPoint(const MeasurementDataPoint& point)
{
    return AddPoint(point.GetSeconds(), point.GetMeasurement());
}

bool MeasurementPointBuffer::GetPoint(size_t index, MeasurementDataPoint& point) const
{
    if (index >= m_points.size())
    {
        return false;
    }
    point = m_points[index];
    return true;
}

bool MeasurementPointBuffer::Clear()
{
    m_points.clear();
    return m_points.empty();
}

bool MeasurementPointBuffer::Trim()
{
    while (m_points.size() > MaximumPoints)
    {
        m_points.pop_front();
    }
    return m_points.size() == MaximumPoints;
}

void MeasurementPointBuffer::Dump() const
{
    for (const MeasurementDataPoint& point : m_points)
    {
        std::cout << "CRC:         " << point.GetCRC() << '\n'
                  << "Seconds:     " << point.GetSeconds() << '\n'
                  << "Measurement: " << point.GetMeasurement() << '\n';
    }
    std::cout.flush();
}
