#include "Frameworks/Utilities/WholeWrites.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

bool WholeWrites::Write(FILE* stream, const std::string& text)
{
    if (stream == nullptr || !CutBack(stream))
    {
        return false;
    }
    // Every write ends flushed or cut back, so the stream holds nothing and the file's size is where
    // this text begins.
    struct stat info;
    if (::fstat(::fileno(stream), &info) != 0)
    {
        return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0)
    {
        return true;
    }
    // The card took part of the text, or none: what the stream still holds is dropped and the file cut
    // back.
    __fpurge(stream);
    std::clearerr(stream);
    m_cutBackTo = info.st_size;
    CutBack(stream);
    return false;
}

bool WholeWrites::CutBack(FILE* stream)
{
    if (m_cutBackTo < 0)
    {
        return true;
    }
    if (::ftruncate(::fileno(stream), m_cutBackTo) != 0)
    {
        // Tried again before the next write: nothing may follow the partial text.
        return false;
    }
    m_cutBackTo = -1;
    return true;
}

void WholeWrites::Forget(FILE* stream)
{
    CutBack(stream);
    m_cutBackTo = -1;
}
