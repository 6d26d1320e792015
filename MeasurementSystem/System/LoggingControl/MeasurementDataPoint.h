#ifndef SYSTEM_LOGGINGCONTROL_MEASUREMENTDATAPOINT_H
#define SYSTEM_LOGGINGCONTROL_MEASUREMENTDATAPOINT_H

#include <cstdint>
#include <utility>

// One measured value with the second it was taken at and the CRC-32 of the two (as a record of the
// binary measurement file stores them).
class MeasurementDataPoint
{
public:
    MeasurementDataPoint() = default;
    MeasurementDataPoint(int32_t seconds, float measurement, uint32_t crc);
    MeasurementDataPoint(const MeasurementDataPoint& other) = default;
    virtual ~MeasurementDataPoint() = default;

    MeasurementDataPoint& operator=(const MeasurementDataPoint& other) = default;
    // Takes the pair only when its seconds differ from the point's; the CRC stays.
    MeasurementDataPoint& operator=(const std::pair<int32_t, float>& secondsAndMeasurement);

    uint32_t GetCRC() const { return m_crc; }
    int32_t GetSeconds() const { return m_seconds; }
    float GetMeasurement() const { return m_measurement; }

    void SetCRC(uint32_t crc);
    void SetSeconds(int32_t seconds);
    void SetMeasurement(float measurement) { m_measurement = measurement; }

    bool UpdateCRC(uint32_t crc);
    bool UpdateMeasurement(float measurement);
    bool UpdateSeconds(int32_t seconds);

private:
    // Zero rather than indeterminate, so that a point copied out before it was set reads defined values.
    int32_t m_seconds = 0;
    float m_measurement = 0.0F;
    uint32_t m_crc = 0;
};

#endif
