/*
 * Searches the mount table and reports disk usage by walking its entries, and holds the texts of
 * one entry. AnyEntry owns the walk and hands each entry to a callback whose result decides
 * whether to go on. The lookup stops at its match, while the usage report visits the whole table.
 * The stored fields play no part in either.
 */
#include "cycletool/MountEntry.h"

#include <mntent.h>
#include <sys/statfs.h>

#include <cinttypes>
#include <cstdio>

#include "Platform/Platform.h"
#include "cycletool/Console.h"

namespace
{
const char* const kMountTable = "/etc/mtab";
// One entry's texts.
const size_t kEntryBuffer = 4096;

std::string WithoutTrailingSlashes(std::string path)
{
    // The size test keeps the root directory "/" from shrinking to an empty text.
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path;
}

// Calls visit for each entry of the table until it returns true; false when none did or the table
// cannot be opened. getmntent_r decodes the table's octal escapes.
template <typename Visit>
bool AnyEntry(Visit visit)
{
    FILE* table = setmntent(Platform::Path(kMountTable).c_str(), "r");
    if (table == nullptr)
    {
        return false;
    }
    struct mntent entry;
    char buffer[kEntryBuffer];
    bool found = false;
    // found is tested first, so a match ends the walk without reading another entry. The entry's
    // texts lie in buffer and are overwritten by the next read, so visit must not keep pointers to
    // them.
    while (!found && getmntent_r(table, &entry, buffer, sizeof(buffer)) != nullptr)
    {
        found = visit(entry);
    }
    endmntent(table);
    return found;
}

bool StoreIfNotEmpty(std::string& field, const std::string& text)
{
    if (text.empty())
    {
        return false;
    }
    field = text;
    return true;
}
}  // namespace

bool MountEntry::IsInMountTable(const std::string& mountPoint) const
{
    if (mountPoint.empty())
    {
        return false;
    }
    const std::string wanted = WithoutTrailingSlashes(mountPoint);
    return AnyEntry([&wanted](const struct mntent& entry) {
        // Both sides are trimmed, so "/mnt/sd-card/" matches "/mnt/sd-card".
        return entry.mnt_dir != nullptr && WithoutTrailingSlashes(entry.mnt_dir) == wanted;
    });
}

bool MountEntry::SetMountPoint(const std::string& text)
{
    return StoreIfNotEmpty(m_mountDirectory, text);
}

bool MountEntry::SetDevice(const std::string& text)
{
    return StoreIfNotEmpty(m_device, text);
}

bool MountEntry::SetFileSystemType(const std::string& text)
{
    return StoreIfNotEmpty(m_fileSystemType, text);
}

bool MountEntry::OpenMountTable(const std::string& path, const std::string& mode) const
{
    const std::string table = path.empty() ? std::string(kMountTable) : path;
    FILE* handle = setmntent(Platform::Path(table).c_str(), mode.empty() ? "r" : mode.c_str());
    if (handle == nullptr)
    {
        return false;
    }
    endmntent(handle);
    return true;
}

void MountEntry::PrintDiskUsage() const
{
    AnyEntry([](const struct mntent& entry) {
        struct statfs info;
        // An entry whose statfs fails is left out and the walk continues.
        if (::statfs(Platform::Path(entry.mnt_dir).c_str(), &info) == 0)
        {
            // Widened before multiplying: 2,000,000 blocks of 4096 bytes make 8,192,000,000, more
            // than 32 bits hold.
            const uint64_t block = static_cast<uint64_t>(info.f_bsize);
            char line[512];
            // snprintf cuts a longer text to 511 characters plus the terminator.
            std::snprintf(line, sizeof(line), "%s %s size=%" PRIu64 " free=%" PRIu64 " avail=%" PRIu64,
                          entry.mnt_fsname, entry.mnt_dir, block * static_cast<uint64_t>(info.f_blocks),
                          block * static_cast<uint64_t>(info.f_bfree), block * static_cast<uint64_t>(info.f_bavail));
            ConsoleLine(line);
        }
        // Returning false keeps AnyEntry going to the end of the table.
        return false;
    });
}
