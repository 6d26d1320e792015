/*
 * Carries a text and a time as one copyable record; the defaulted copy operations take both over
 * member by member, after the base part.
 */
#ifndef FRAMEWORKS_UTILITIES_ALARMINFORMATION_H
#define FRAMEWORKS_UTILITIES_ALARMINFORMATION_H

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/TimeInfo.h"
#include "Frameworks/Utilities/XMLData.h"

// An alarm text with its time.
class AlarmInformation : public XMLData
{
public:
    AlarmInformation() = default;
    AlarmInformation(const AlarmInformation& other) = default;
    ~AlarmInformation() override = default;

    AlarmInformation& operator=(const AlarmInformation& other) = default;

    const StdString& GetText() const { return m_text; }
    void SetText(const StdString& text) { m_text = text; }
    // Returns a copy, so changing the result leaves the record alone; the stored time changes
    // through SetTime.
    TimeInfo GetTime() const { return m_time; }
    void SetTime(const TimeInfo& time) { m_time = time; }

    // Records are never read back from XML.
    bool GetXML() { return false; }

private:
    StdString m_text;
    TimeInfo m_time;
};

#endif
