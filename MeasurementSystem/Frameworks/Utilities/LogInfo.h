#ifndef FRAMEWORKS_UTILITIES_LOGINFO_H
#define FRAMEWORKS_UTILITIES_LOGINFO_H

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/SystemTypes.h"
#include "Frameworks/Utilities/TimeInfo.h"
#include "Frameworks/Utilities/XMLData.h"

// One log entry on its way to the logging thread.
class LogInfo : public XMLData
{
public:
    LogInfo() = default;
    LogInfo(const LogInfo& other) = default;
    ~LogInfo() override = default;

    LogInfo& operator=(const LogInfo& other);

    const StdString& GetText() const { return m_text; }
    void SetText(const StdString& text) { m_text = text; }
    int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    TimeInfo GetTime() const { return m_time; }
    void SetTime(const TimeInfo& time) { m_time = time; }

    // The system-log line: the time with nine fraction digits, " :: ", the text.
    StdString ToString() const;

    // Adds a LOG_INFO element at the document's current position. False without a document, or when
    // the element or one of its attributes could not be written.
    bool SetXML();
    // Records are never read back from XML.
    bool GetXML() { return false; }

private:
    StdString m_text;
    int m_level = RUMOR_LOG_LEVEL;  // every maker sets it
    TimeInfo m_time;
};

#endif
