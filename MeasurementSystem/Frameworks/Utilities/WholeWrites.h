#ifndef FRAMEWORKS_UTILITIES_WHOLEWRITES_H
#define FRAMEWORKS_UTILITIES_WHOLEWRITES_H

#include <sys/types.h>

#include <cstdio>
#include <string>

// Texts appended to a data file so that a full or failing card never leaves part of one in it: each
// reaches the file whole and flushed, or the file is cut back to where it began, so that the next row
// starts on a line of its own. Both programs' day files write through one.
class WholeWrites
{
public:
    // True when the text reached the file whole.
    bool Write(FILE* stream, const std::string& text);
    // Applies a cut that failed before; false while it still fails.
    bool CutBack(FILE* stream);
    // Before the stream is closed: a last try, since the cut belongs to that file and to no later one.
    void Forget(FILE* stream);

private:
    // Where the file must be cut back to before anything else is written; -1 when it need not be.
    off_t m_cutBackTo = -1;
};

#endif
