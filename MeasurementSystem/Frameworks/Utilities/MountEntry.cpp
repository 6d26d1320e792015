/*
 * Reads the mount table in two ways: as text, to find out whether a directory is mounted, and
 * through the mntent functions, to test that it opens or to print disk usage. IsInMountTable
 * passes each line to DirectoryOf, which decodes the directory field, and compares the result with
 * the wanted path once both have lost their trailing slashes. The setters only fill fields of the
 * object and have no effect on the lookups.
 */
#include "Frameworks/Utilities/MountEntry.h"

#include <mntent.h>
#include <sys/statfs.h>

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string>

#include "Platform/Platform.h"

namespace
{
const char* const kMountTable = "/etc/mtab";

std::string WithoutTrailingSlashes(std::string path)
{
    // A lone "/" stays, so the root directory can still be matched; "/mnt/sd//" becomes "/mnt/sd".
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path;
}

// The table writes blanks, tabs, newlines and backslashes in its fields as three octal digits.
std::string Unescape(const std::string& field)
{
    std::string plain;
    for (size_t i = 0; i < field.size(); ++i)
    {
        // Three characters must follow the backslash; with a shorter tail it is copied as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size())
        {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos)
            {
                // The digits 040 are octal for 32, a blank. The digit test above keeps stoi from
                // throwing on other text.
                plain += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        plain += field[i];
    }
    return plain;
}
}  // namespace

StdString MountEntry::DirectoryOf(const StdString& line)
{
    std::istringstream fields(line);
    std::string device;
    std::string directory;
    if (!(fields >> device >> directory))
    {
        return StdString();
    }
    // Decoding comes after the split at blanks, so a directory name that contains a blank stays
    // one field.
    return StdString(Unescape(directory));
}

bool MountEntry::IsInMountTable(const StdString& mountPoint) const
{
    if (mountPoint.IsEmpty())
    {
        return false;
    }
    StdString table;
    table.ReadFile(Platform::Path(kMountTable));
    const std::string wanted = WithoutTrailingSlashes(mountPoint);
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line))
    {
        const StdString directory = DirectoryOf(line);
        if (!directory.IsEmpty() && WithoutTrailingSlashes(directory) == wanted)
        {
            return true;
        }
    }
    return false;
}

bool MountEntry::SetDevice(const StdString& device)
{
    if (device.IsEmpty())
    {
        return false;
    }
    m_device = device;
    return true;
}

bool MountEntry::SetDirectory(const StdString& directory)
{
    if (directory.IsEmpty())
    {
        return false;
    }
    m_directory = directory;
    return true;
}

bool MountEntry::SetFileSystemType(const StdString& type)
{
    if (type.IsEmpty())
    {
        return false;
    }
    m_fileSystemType = type;
    return true;
}

bool MountEntry::OpenMountTable(const StdString& path, const StdString& mode) const
{
    const StdString table = path.IsEmpty() ? StdString(kMountTable) : path;
    const StdString how = mode.IsEmpty() ? StdString("r") : mode;
    FILE* handle = setmntent(Platform::Path(table).c_str(), how.c_str());
    if (handle == nullptr)
    {
        return false;
    }
    endmntent(handle);
    return true;
}

void MountEntry::PrintDiskUsage() const
{
    FILE* handle = setmntent(Platform::Path(kMountTable).c_str(), "r");
    if (handle == nullptr)
    {
        return;
    }
    struct mntent entry;
    char buffer[4096];
    while (getmntent_r(handle, &entry, buffer, sizeof buffer) != nullptr)
    {
        struct statfs info;
        // An entry that cannot be examined is left out and the listing goes on.
        if (::statfs(Platform::Path(entry.mnt_dir).c_str(), &info) != 0)
        {
            continue;
        }
        // Widened to 64 bits before multiplying: 2000000 blocks of 4096 bytes make 8192000000
        // bytes, more than 32 bits can hold.
        const uint64_t block = static_cast<uint64_t>(info.f_bsize);
        std::printf("%s %s size=%" PRIu64 " free=%" PRIu64 " avail=%" PRIu64 "\n", entry.mnt_fsname, entry.mnt_dir,
                    block * static_cast<uint64_t>(info.f_blocks), block * static_cast<uint64_t>(info.f_bfree),
                    block * static_cast<uint64_t>(info.f_bavail));
    }
    endmntent(handle);
}
