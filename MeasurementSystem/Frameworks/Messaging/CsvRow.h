#ifndef FRAMEWORKS_MESSAGING_CSVROW_H
#define FRAMEWORKS_MESSAGING_CSVROW_H

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/TimeInfo.h"

// One line of a data file: fields joined by "," without quoting, ended by "\r\n". Every field is
// trimmed, so the widths of the number formats never show as blanks.
class CsvRow
{
public:
    CsvRow& Add(const StdString& text);
    CsvRow& AddDouble(double value, const char* format = "%f");
    CsvRow& AddInt(long long value);
    // The time's text without a fraction of a second.
    CsvRow& AddDateTime(const TimeInfo& time);
    // Days since the spreadsheet epoch, ten decimals.
    CsvRow& AddSpreadsheetDays(const TimeInfo& time);
    // Whole seconds since the epoch, then the nanoseconds.
    CsvRow& AddSecondsAndNanoseconds(const TimeInfo& time);
    // "Version (" + the software version + ")": the last column of every header.
    CsvRow& AddVersionColumn();

    StdString ToString() const { return m_text + "\r\n"; }

private:
    StdString m_text;
    bool m_first = true;
};

#endif
