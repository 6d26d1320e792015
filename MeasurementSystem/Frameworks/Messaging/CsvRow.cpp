/*
 * Builds a line through chained calls whose order is the order of the columns. The typed adders
 * turn their value into text and end in Add, which alone places commas and trims.
 */
#include "Frameworks/Messaging/CsvRow.h"

#include "Frameworks/Utilities/SoftwareVersion.h"

CsvRow& CsvRow::Add(const StdString& text)
{
    // A flag, not a test for empty text: an empty first field followed by "a" must give ",a".
    if (!m_first)
    {
        m_text += ',';
    }
    m_first = false;
    StdString field(text);
    m_text += field.Trim();
    return *this;
}

CsvRow& CsvRow::AddDouble(double value, const char* format)
{
    StdString text;
    return Add(text.FromDouble(value, format));
}

CsvRow& CsvRow::AddInt(long long value)
{
    // Seconds since the epoch outgrow an int in 2038; the text is the same as "%d" until then.
    StdString text;
    return Add(text.Format("%lld", value));
}

CsvRow& CsvRow::AddDateTime(const TimeInfo& time)
{
    return Add(time.GetTimeString(0));
}

CsvRow& CsvRow::AddSpreadsheetDays(const TimeInfo& time)
{
    return AddDouble(time.ToSpreadsheetDays(), "%20.10f");
}

CsvRow& CsvRow::AddSecondsAndNanoseconds(const TimeInfo& time)
{
    AddInt(static_cast<long long>(time.GetSeconds()));
    return AddInt(static_cast<long long>(time.GetNanoseconds()));
}

CsvRow& CsvRow::AddVersionColumn()
{
    return Add("Version (" + SoftwareVersion().GetVersion() + ")");
}
