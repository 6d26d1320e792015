#ifndef SYSTEM_LOGGINGCONTROL_MEASUREMENTPOINTBUFFER_H
#define SYSTEM_LOGGINGCONTROL_MEASUREMENTPOINTBUFFER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "System/LoggingControl/MeasurementDataPoint.h"

// The points of a binary measurement file in memory, oldest first, bounded to the newest
// MaximumPoints. Each point added gets the CRC-32 of its seconds and value.
class MeasurementPointBuffer
{
public:
    static constexpr size_t MaximumPoints = 3000;
    // Seconds then value, four little-endian bytes each: what a record's CRC covers.
    static constexpr size_t CoveredBytes = 8;

    MeasurementPointBuffer() = default;
    MeasurementPointBuffer(const MeasurementPointBuffer& other) = default;
    // Takes the other buffer's points and last CRC; the last point stays.
    MeasurementPointBuffer& operator=(const MeasurementPointBuffer& other);

    // False only when the bytes for the CRC could not be gathered; once the buffer is full, true when
    // the trim left exactly MaximumPoints.
    bool AddPoint(int32_t seconds, float measurement);
    // The point's own CRC is not used: the buffer computes it.
    bool AddPoint(const MeasurementDataPoint& point);
    // False when index is not below Size(); 0 is the oldest point.
    bool GetPoint(size_t index, MeasurementDataPoint& point) const;

    size_t Size() const { return m_points.size(); }
    bool Clear();
    // Drops the oldest points beyond MaximumPoints; true when exactly MaximumPoints remain.
    bool Trim();
    // Three lines per point on standard output, oldest first.
    void Dump() const;

    uint32_t GetLastCRC() const { return m_lastCRC; }
    const MeasurementDataPoint& GetLastPoint() const { return m_lastPoint; }

    // The CRC a record of these seconds and this value carries.
    static uint32_t ComputeCRC(int32_t seconds, float measurement);

    // Appends the four bytes of value, little-endian, to bytes (to the buffer's own scratch vector when
    // bytes is null).
    bool AppendBytes(uint32_t value, std::vector<uint8_t>* bytes = nullptr);

private:
    static bool AppendRecordBytes(int32_t seconds, float measurement, std::vector<uint8_t>& bytes);

    std::deque<MeasurementDataPoint> m_points;
    MeasurementDataPoint m_lastPoint;
    uint32_t m_lastCRC = 0;
    std::vector<uint8_t> m_scratch;
};

#endif
