/*
 * Turns a measurement result into a CSV header and row. Only their order ties values to titles, so
 * both lists must change together.
 */
#include "Frameworks/Messaging/MeasurementMessage.h"

#include "Frameworks/Messaging/CsvRow.h"

MeasurementMessage::MeasurementMessage()
{
    m_dataType = MEASUREMENT_DATA_MESSAGE;
}

StdString MeasurementMessage::GetCSVHeader() const
{
    return CsvRow()
        .Add("Text Date / Time")
        .Add("Xcel Time")
        .Add("Absorbance")
        .Add("Chlorine")
        .Add("Dark Count")
        .Add("Reference Count")
        .Add("Sample Count")
        .Add("Measurement Index")
        .Add("Seconds")
        .Add("Nano Seconds")
        .AddVersionColumn()
        .ToString();
}

// The ten values stand under the first ten titles; the version column exists in the header alone.
StdString MeasurementMessage::GetCSVRow() const
{
    // Read once, so that all four time columns show the same instant.
    const TimeInfo time = m_results.GetTime();
    return CsvRow()
        .AddDateTime(time)
        .AddSpreadsheetDays(time)
        .AddDouble(m_results.GetAbsorbance())
        .AddDouble(m_results.GetChlorine())
        .AddDouble(m_results.GetDarkCount())
        .AddDouble(m_results.GetReferenceCount())
        .AddDouble(m_results.GetSampleCount())
        .AddInt(m_results.GetIndex())
        .AddSecondsAndNanoseconds(time)
        .ToString();
}
