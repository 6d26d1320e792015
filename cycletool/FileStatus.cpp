/*
 * Answers type questions about a path by comparing the type bits of its stat mode with one
 * expected value. The public tests pass that value to HasType, which takes its path from Chosen;
 * each examination reuses m_status.
 */
#include "cycletool/FileStatus.h"

#include "Platform/Platform.h"

namespace
{
constexpr unsigned kTypeMask = 0xF000;
}

FileStatus::FileStatus(const std::string& path)
{
    if (path.size() >= kShortestPath)
    {
        m_filePath = path;
    }
    Platform::Get().Stat(path, &m_status);
}

const std::string& FileStatus::Chosen(const std::string& path) const
{
    return path.size() >= kShortestPath ? path : m_filePath;
}

bool FileStatus::HasType(const std::string& path, unsigned type)
{
    const std::string& chosen = Chosen(path);
    // The masked bits are compared whole because types share bits: 0x6000 contains both 0x2000 and
    // 0x4000. A mode of 0x81A4 masks to 0x8000, a regular file.
    return !chosen.empty() && Platform::Get().Stat(chosen, &m_status) == 0 &&
           (static_cast<unsigned>(m_status.st_mode) & kTypeMask) == type;
}

bool FileStatus::IsBlockDevice(const std::string& path)
{
    return HasType(path, 0x6000);
}

bool FileStatus::IsCharacterDevice(const std::string& path)
{
    return HasType(path, 0x2000);
}

bool FileStatus::IsDirectory(const std::string& path)
{
    return HasType(path, 0x4000);
}

bool FileStatus::IsFifo(const std::string& path)
{
    return HasType(path, 0x1000);
}

bool FileStatus::IsRegularFile(const std::string& path)
{
    return HasType(path, 0x8000);
}

bool FileStatus::IsSocket(const std::string& path)
{
    return HasType(path, 0xC000);
}

bool FileStatus::IsSymbolicLink(const std::string& path)
{
    const std::string& chosen = Chosen(path);
    // stat follows a link and reports its target, so only lstat can yield 0xA000.
    return !chosen.empty() && ::lstat(Platform::Path(chosen).c_str(), &m_status) == 0 &&
           (static_cast<unsigned>(m_status.st_mode) & kTypeMask) == 0xA000;
}
