#ifndef SYSTEM_LOGGINGCONTROL_JOURNALSYSTEMCONTROLLER_H
#define SYSTEM_LOGGINGCONTROL_JOURNALSYSTEMCONTROLLER_H

#include "Frameworks/Utilities/TimeInfo.h"
#include "System/LoggingControl/CircularBuffer.h"

// Owner of the event journal. Only the structure exists: nothing in the analyzer makes one, and its
// journal operations return 0.
class JournalSystemController
{
public:
    JournalSystemController() = default;
    virtual ~JournalSystemController() = default;

    int Initialize() { return 0; }
    int AddEvent() { return 0; }
    int Export() { return 0; }
    int Clear() { return 0; }

    TimeInfo GetStartTime() const { return m_buffer.GetEntry().GetStartTime(); }
    TimeInfo GetEndTime() const { return m_buffer.GetEntry().GetEndTime(); }

private:
    CircularBuffer m_buffer;
};

#endif
