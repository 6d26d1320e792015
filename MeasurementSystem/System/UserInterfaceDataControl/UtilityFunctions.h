#ifndef SYSTEM_USERINTERFACEDATACONTROL_UTILITYFUNCTIONS_H
#define SYSTEM_USERINTERFACEDATACONTROL_UTILITYFUNCTIONS_H

#include "Frameworks/Utilities/StdString.h"

// The GUI protocol's error reports, written straight to syslog (facility local1, notice) under an
// identity of their own; the analyzer's own syslog settings survive them.
class UtilityFunctions
{
public:
    virtual ~UtilityFunctions() = default;

    static void WriteToSyslog(const StdString& identity, const StdString& text);
    // True for a pointer that is not null; a null one is reported under the file's name, with the
    // number (the line of the check), and gives false.
    static bool CheckForNull(const void* pointer, int number, const StdString& file);
};

#endif
