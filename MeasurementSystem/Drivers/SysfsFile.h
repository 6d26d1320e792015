#ifndef DRIVERS_SYSFSFILE_H
#define DRIVERS_SYSFSFILE_H

#include <cstdio>

#include "Frameworks/Utilities/StdString.h"

// One sysfs attribute access per call, through the platform: open (O_CLOEXEC), one write or one read,
// close. The drivers keep no descriptor between operations.
class SysfsFile
{
public:
    enum Result
    {
        Done,
        OpenFailed,
        // The kernel refused the value (write or close failed).
        Refused,
    };

    static Result Write(const StdString& path, const StdString& text);
    // The first whitespace-delimited word of the file; false when it cannot be opened or read.
    static bool ReadWord(const StdString& path, StdString& word);
    // The directory can be opened for reading.
    static bool DirectoryExists(const StdString& path);
};

// Driver messages go to the console: the drivers are shared with cycletool, which has no log call.
// The text is written as given (with its newline where it has one) and flushed at once.
void PrintDriverMessage(FILE* stream, const char* text);

#endif
