#ifndef SYSTEM_LOGGINGCONTROL_JOURNALMEMORYMAPPEDFILE_H
#define SYSTEM_LOGGINGCONTROL_JOURNALMEMORYMAPPEDFILE_H

#include "System/LoggingControl/MemoryMappedFile.h"

// The journal's own mapped file; its layout is not built, so formatting it does nothing.
class JournalMemoryMappedFile : public MemoryMappedFile
{
public:
    int Format() { return 0; }
};

#endif
