#ifndef FRAMEWORKS_UTILITIES_FILESTATUS_H
#define FRAMEWORKS_UTILITIES_FILESTATUS_H

#include <sys/stat.h>

#include <cstdint>

#include "Frameworks/Utilities/StdString.h"

// Type and size tests on a board path. The type tests are false for an empty path or a failed stat.
class FileStatus
{
public:
    bool Stat(const StdString& path);
    bool LStat(const StdString& path);
    // Descriptors must be greater than 0.
    bool Fstat(int fd);

    bool IsBlockDevice(const StdString& path);
    bool IsCharacterDevice(const StdString& path);
    bool IsDirectory(const StdString& path);
    bool IsFifo(const StdString& path);
    bool IsRegularFile(const StdString& path);
    bool IsSocket(const StdString& path);
    // Tests the link itself (lstat), not what it points to.
    bool IsSymbolicLink(const StdString& path);

    // The low 32 bits of the size, as a signed number; -1 when the path cannot be examined.
    int32_t GetSize(const StdString& path);

    const struct stat& GetStatus() const { return m_status; }

private:
    bool HasType(const StdString& path, unsigned type);

    // 64-bit on the board too: the build sets _FILE_OFFSET_BITS=64.
    struct stat m_status{};
};

#endif
