#ifndef FRAMEWORKS_UTILITIES_MEASUREMENTSTATUSINFO_H
#define FRAMEWORKS_UTILITIES_MEASUREMENTSTATUSINFO_H

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/TimeInfo.h"
#include "Frameworks/Utilities/XMLData.h"

// One progress text of the measurement cycle.
class MeasurementStatusInfo : public XMLData
{
public:
    MeasurementStatusInfo() = default;
    MeasurementStatusInfo(const MeasurementStatusInfo& other) = default;
    ~MeasurementStatusInfo() override = default;

    MeasurementStatusInfo& operator=(const MeasurementStatusInfo& other) = default;

    const StdString& GetText() const { return m_text; }
    void SetText(const StdString& text) { m_text = text; }
    TimeInfo GetTime() const { return m_time; }
    void SetTime(const TimeInfo& time) { m_time = time; }

    // The time with nine fraction digits, " :: ", the text.
    StdString ToString() const { return m_time.GetTimeString(9) + " :: " + m_text; }

    // Records are never read back from XML.
    bool GetXML() { return false; }

private:
    StdString m_text;
    TimeInfo m_time;
};

#endif
