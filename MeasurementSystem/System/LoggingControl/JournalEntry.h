/*
 * Holds the data of one journal event as separate values, each with a getter and a setter. Setters
 * store what they are given without checking it, and none changes another field. There is no lock,
 * so threads sharing an entry must arrange their own.
 */
#ifndef SYSTEM_LOGGINGCONTROL_JOURNALENTRY_H
#define SYSTEM_LOGGINGCONTROL_JOURNALENTRY_H

#include <cstdint>

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/TimeInfo.h"

// One entry of the event journal. Both times are the construction time until set.
class JournalEntry
{
public:
    JournalEntry() = default;

    int32_t GetEventNumber() const { return m_eventNumber; }
    void SetEventNumber(int32_t value) { m_eventNumber = value; }
    StdString GetSource() const { return m_source; }
    void SetSource(const StdString& value) { m_source = value; }
    StdString GetText() const { return m_text; }
    void SetText(const StdString& value) { m_text = value; }
    int32_t GetEventType() const { return m_eventType; }
    void SetEventType(int32_t value) { m_eventType = value; }
    bool GetActive() const { return m_active; }
    void SetActive(bool value) { m_active = value; }
    // Independent of the active flag: acknowledging an event does not end it.
    bool GetAcknowledged() const { return m_acknowledged; }
    void SetAcknowledged(bool value) { m_acknowledged = value; }
    int32_t GetPriority() const { return m_priority; }
    void SetPriority(int32_t value) { m_priority = value; }
    int32_t GetController() const { return m_controller; }
    void SetController(int32_t value) { m_controller = value; }
    // The setter replaces the count. To count a repeat, a caller sets the old value plus one, so 2
    // becomes 3.
    int32_t GetOccurrences() const { return m_occurrences; }
    void SetOccurrences(int32_t value) { m_occurrences = value; }
    StdString GetComment() const { return m_comment; }
    void SetComment(const StdString& value) { m_comment = value; }
    TimeInfo GetStartTime() const { return m_startTime; }
    void SetStartTime(const TimeInfo& value) { m_startTime = value; }
    TimeInfo GetEndTime() const { return m_endTime; }
    void SetEndTime(const TimeInfo& value) { m_endTime = value; }

private:
    // The initializers here give the defaulted constructor its zeros and false flags.
    int32_t m_eventNumber = 0;
    StdString m_source;
    StdString m_text;
    int32_t m_eventType = 0;
    bool m_active = false;
    bool m_acknowledged = false;
    int32_t m_priority = 0;
    int32_t m_controller = 0;
    int32_t m_occurrences = 0;
    StdString m_comment;
    TimeInfo m_startTime;
    // Clearing the active flag does not touch this time; the caller sets it.
    TimeInfo m_endTime;
};

#endif
