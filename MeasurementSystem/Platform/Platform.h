#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>

// The one seam between the firmware and the board's kernel interfaces. The calls are shaped like the
// system calls they stand for and take the board's absolute paths ("/sys/class/gpio/export"), so the
// drivers keep their Linux code. On the board every call goes straight to the kernel; in native builds
// the simulated instrument answers them under a root folder.
//
// One process-wide instance, installed by main before any thread starts.
class Platform
{
public:
    virtual ~Platform() = default;

    // The installed instance; a LinuxPlatform when nothing was installed.
    static Platform& Get();
    // Installs the process-wide instance (not owned; it must outlive every user). Null restores the default.
    static void Install(Platform* platform);

    // Where a board path really is: identity on the board, under the simulation root in native builds.
    static std::string Path(const std::string& absolutePath) { return Get().MapPath(absolutePath); }

    virtual std::string MapPath(const std::string& absolutePath) const = 0;

    // File calls. O_CLOEXEC is added to every open.
    virtual int Open(const std::string& path, int flags, mode_t mode = 0) = 0;
    virtual int Close(int fd) = 0;
    virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
    virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
    virtual off_t Seek(int fd, off_t offset, int whence) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual int Poll(struct pollfd* fds, nfds_t count, int timeoutMs) = 0;
    virtual int Stat(const std::string& path, struct stat* info) = 0;
    virtual int MakeDirectory(const std::string& path, mode_t mode) = 0;

    // Memory-mapped registers (/dev/mem).
    virtual void* Map(void* address, size_t length, int protection, int flags, int fd, off_t offset) = 0;
    virtual int Unmap(void* address, size_t length) = 0;

    // Block devices.
    virtual int Mount(const std::string& source, const std::string& target, const std::string& fileSystem,
                      unsigned long flags, const void* data) = 0;
    virtual int Unmount(const std::string& target) = 0;

    // Clocks.
    virtual int ClockGetTime(clockid_t clock, struct timespec* time) = 0;
};

#endif
