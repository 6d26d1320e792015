/*
 * Answers type and size questions by filling m_status from a stat call and then reading that
 * shared field. Each query examines its path afresh, so GetStatus describes a path only after a
 * call on it has succeeded.
 */
#include "Frameworks/Utilities/FileStatus.h"

#include "Platform/Platform.h"

namespace
{
constexpr unsigned kTypeMask = 0xF000;
}

bool FileStatus::Stat(const StdString& path)
{
    return !path.IsEmpty() && Platform::Get().Stat(path, &m_status) == 0;
}

bool FileStatus::LStat(const StdString& path)
{
    return !path.IsEmpty() && ::lstat(Platform::Path(path).c_str(), &m_status) == 0;
}

bool FileStatus::Fstat(int fd)
{
    // The descriptor test runs first, so a refused descriptor leaves m_status as it was.
    return fd > 0 && ::fstat(fd, &m_status) == 0;
}

bool FileStatus::HasType(const StdString& path, unsigned type)
{
    // The upper four mode bits hold the type: mode 0x81A4 masked with 0xF000 gives 0x8000, a
    // regular file.
    return Stat(path) && (static_cast<unsigned>(m_status.st_mode) & kTypeMask) == type;
}

bool FileStatus::IsBlockDevice(const StdString& path)
{
    return HasType(path, 0x6000);
}

bool FileStatus::IsCharacterDevice(const StdString& path)
{
    return HasType(path, 0x2000);
}

bool FileStatus::IsDirectory(const StdString& path)
{
    return HasType(path, 0x4000);
}

bool FileStatus::IsFifo(const StdString& path)
{
    return HasType(path, 0x1000);
}

bool FileStatus::IsRegularFile(const StdString& path)
{
    return HasType(path, 0x8000);
}

bool FileStatus::IsSocket(const StdString& path)
{
    return HasType(path, 0xC000);
}

bool FileStatus::IsSymbolicLink(const StdString& path)
{
    return LStat(path) && (static_cast<unsigned>(m_status.st_mode) & kTypeMask) == 0xA000;
}

int32_t FileStatus::GetSize(const StdString& path)
{
    if (!Stat(path))
    {
        return -1;
    }
    // A size of 5 GiB comes back as 1 GiB, and 3 GiB as -1073741824.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(m_status.st_size) & 0xFFFFFFFFu));
}
