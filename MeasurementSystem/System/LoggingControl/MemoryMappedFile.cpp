/*
 * Maps nothing and moves no data: the operations at most call IsOpen, ignore what it returns, and
 * return 0.
 */
#include "System/LoggingControl/MemoryMappedFile.h"

MemoryMappedFile::MemoryMappedFile()
{
    m_name.clear();
}

MemoryMappedFile::MemoryMappedFile(int /*mode*/)
{
}

int MemoryMappedFile::Map()
{
    IsOpen();
    return 0;
}

int MemoryMappedFile::Unmap()
{
    IsOpen();
    return 0;
}

int MemoryMappedFile::Read(bool lock, bool wait)
{
    if (lock && wait)
    {
        IsOpen();
    }
    return 0;
}

int MemoryMappedFile::Write(bool lock, bool wait)
{
    if (lock && wait)
    {
        IsOpen();
    }
    return 0;
}
