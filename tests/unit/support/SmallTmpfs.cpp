/*
 * Mounts a size-limited tmpfs over a folder, fills it through one growing file until a write
 * fails, and unmounts it on destruction.
 */
#include "support/SmallTmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

SmallTmpfs::SmallTmpfs(const std::string& folder, size_t bytes) : m_folder(folder)
{
    // Not reported here: if the folder is still missing, the mount below fails and sets the error
    // text.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
    {
        m_mounted = true;
    }
    else
    {
        m_error = std::string("mounting a tmpfs on ") + folder + " was refused: " + std::strerror(errno);
    }
}

SmallTmpfs::~SmallTmpfs()
{
    if (m_mounted)
    {
        // Detached: a file a test left open must not keep the mount, and the folder, alive.
        ::umount2(m_folder.c_str(), MNT_DETACH);
    }
}

bool SmallTmpfs::Fill()
{
    const int fd = ::open((m_folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        return false;
    }
    const std::vector<char> block(4096, 'f');
    ssize_t written;
    // A block that only partly fits gives a short positive count, so the loop goes on until
    // nothing more is taken.
    do
    {
        written = ::write(fd, block.data(), block.size());
    } while (written > 0);
    // Running out of space is the one success; a write stopped by another error gives false.
    const bool full = written < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

void SmallTmpfs::Free()
{
    ::unlink((m_folder + "/filler").c_str());
}
