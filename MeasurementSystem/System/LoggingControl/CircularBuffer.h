#ifndef SYSTEM_LOGGINGCONTROL_CIRCULARBUFFER_H
#define SYSTEM_LOGGINGCONTROL_CIRCULARBUFFER_H

#include "System/LoggingControl/JournalEntry.h"
#include "System/LoggingControl/JournalExportFile.h"
#include "System/LoggingControl/JournalMemoryMappedFile.h"

// The journal's ring of entries, with its export file and mapped file. Only the structure exists:
// it holds one entry, and its operations return 0 or do nothing.
class CircularBuffer
{
public:
    CircularBuffer() = default;
    virtual ~CircularBuffer() = default;

    int Read() { return 0; }
    int Write() { return 0; }
    void SetCapacity(int /*entries*/) {}

    JournalEntry& GetEntry() { return m_entry; }
    const JournalEntry& GetEntry() const { return m_entry; }

private:
    // Built in this order, released in reverse.
    JournalExportFile m_exportFile;
    JournalMemoryMappedFile m_mappedFile;
    JournalEntry m_entry;
};

#endif
