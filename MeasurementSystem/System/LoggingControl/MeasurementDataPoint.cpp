/*
 * Plain storage whose setters never recompute the CRC: after a change of seconds or value, it
 * matches again only once the caller sets a new one.
 */
#include "System/LoggingControl/MeasurementDataPoint.h"

MeasurementDataPoint::MeasurementDataPoint(int32_t seconds, float measurement, uint32_t crc)
    : m_seconds(seconds), m_measurement(measurement), m_crc(crc)
{
}

MeasurementDataPoint& MeasurementDataPoint::operator=(const std::pair<int32_t, float>& secondsAndMeasurement)
{
    // With equal seconds the value is ignored too: a point at second 10 holding 1.5 keeps it when
    // given {10, 2.0}.
    if (secondsAndMeasurement.first != m_seconds)
    {
        m_seconds = secondsAndMeasurement.first;
        m_measurement = secondsAndMeasurement.second;
    }
    return *this;
}

void MeasurementDataPoint::SetCRC(uint32_t crc)
{
    if (crc != m_crc)
    {
        m_crc = crc;
    }
}

void MeasurementDataPoint::SetSeconds(int32_t seconds)
{
    if (seconds != m_seconds)
    {
        m_seconds = seconds;
    }
}

bool MeasurementDataPoint::UpdateCRC(uint32_t crc)
{
    SetCRC(crc);
    return true;
}

bool MeasurementDataPoint::UpdateMeasurement(float measurement)
{
    SetMeasurement(measurement);
    return true;
}

bool MeasurementDataPoint::UpdateSeconds(int32_t seconds)
{
    SetSeconds(seconds);
    return true;
}
