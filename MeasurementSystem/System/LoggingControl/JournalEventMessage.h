#ifndef SYSTEM_LOGGINGCONTROL_JOURNALEVENTMESSAGE_H
#define SYSTEM_LOGGINGCONTROL_JOURNALEVENTMESSAGE_H

#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/StdString.h"

// A journal event as a data message. It keeps the default data type and cannot be cloned, so the
// router has no copy of it to deliver; nothing sends one.
class JournalEventMessage : public DataMessage
{
public:
    JournalEventMessage() = default;
    ~JournalEventMessage() override = default;

    // Null: no copy is made.
    MessageBase* Clone() const override { return nullptr; }
    // The DataMessage part alone.
    void Copy(const JournalEventMessage& other) { DataMessage::Copy(other); }

    StdString GetEvent() const { return m_event; }
    void SetEvent(const StdString& value) { m_event = value; }

private:
    StdString m_event;
};

#endif
