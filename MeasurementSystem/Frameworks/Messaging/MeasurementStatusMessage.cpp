/*
 * Formats a status text and its time as a CSV row, in the column order its header sets.
 */
#include "Frameworks/Messaging/MeasurementStatusMessage.h"

#include "Frameworks/Messaging/CsvRow.h"

MeasurementStatusMessage::MeasurementStatusMessage()
{
    m_dataType = MEASUREMENT_STATUS_MESSAGE;
}

StdString MeasurementStatusMessage::GetCSVHeader() const
{
    return CsvRow()
        .Add("Text Date / Time")
        .Add("Xcel Time")
        .Add("Status Message")
        .Add("Seconds")
        .Add("Nano Seconds")
        .AddVersionColumn()
        .ToString();
}

StdString MeasurementStatusMessage::GetCSVRow() const
{
    const TimeInfo time = m_statusInfo.GetTime();
    // CsvRow does not quote, so the status text must hold no comma if the fields after it are to
    // stay under their titles.
    return CsvRow()
        .AddDateTime(time)
        .AddSpreadsheetDays(time)
        .Add(m_statusInfo.GetText())
        .AddSecondsAndNanoseconds(time)
        .ToString();
}
