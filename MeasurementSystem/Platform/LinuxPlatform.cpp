/*
 * Passes each call on to the kernel and hands back its raw result, so a caller tests for -1 and
 * reads errno right after. Open, Read and Write repeat a call that a signal interrupted; the other
 * calls can still fail with EINTR. No state is kept between calls.
 */
#include "Platform/LinuxPlatform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

std::string LinuxPlatform::MapPath(const std::string& absolutePath) const
{
    return absolutePath;
}

int LinuxPlatform::Open(const std::string& path, int flags, mode_t mode)
{
    int fd;
    do
    {
        // O_CLOEXEC keeps the descriptor out of programs this process starts later.
        fd = ::open(MapPath(path).c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int LinuxPlatform::Close(int fd)
{
    // Never retried: on Linux the descriptor is gone even when close reports EINTR.
    return ::close(fd);
}

ssize_t LinuxPlatform::Read(int fd, void* buffer, size_t count)
{
    ssize_t n;
    do
    {
        // Only a failed call is repeated. A short count, or 0 at the end of the file, goes back as
        // it is, so a caller that needs every byte must loop.
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t LinuxPlatform::Write(int fd, const void* buffer, size_t count)
{
    ssize_t n;
    do
    {
        n = ::write(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

off_t LinuxPlatform::Seek(int fd, off_t offset, int whence)
{
    return ::lseek(fd, offset, whence);
}

int LinuxPlatform::Ioctl(int fd, unsigned long request, void* argument)
{
    return ::ioctl(fd, request, argument);
}

int LinuxPlatform::Poll(struct pollfd* fds, nfds_t count, int timeoutMs)
{
    // Repeating poll here after EINTR would start the whole timeout again, so the interruption is
    // left to the caller.
    return ::poll(fds, count, timeoutMs);
}

int LinuxPlatform::Stat(const std::string& path, struct stat* info)
{
    // Follows symbolic links: the answer describes the target, not the link.
    return ::stat(MapPath(path).c_str(), info);
}

int LinuxPlatform::MakeDirectory(const std::string& path, mode_t mode)
{
    return ::mkdir(MapPath(path).c_str(), mode);
}

void* LinuxPlatform::Map(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    return ::mmap(address, length, protection, flags, fd, offset);
}

int LinuxPlatform::Unmap(void* address, size_t length)
{
    return ::munmap(address, length);
}

int LinuxPlatform::Mount(const std::string& source, const std::string& target, const std::string& fileSystem,
                         unsigned long flags, const void* data)
{
    return ::mount(source.c_str(), target.c_str(), fileSystem.c_str(), flags, data);
}

int LinuxPlatform::Unmount(const std::string& target)
{
    return ::umount(target.c_str());
}

int LinuxPlatform::ClockGetTime(clockid_t clock, struct timespec* time)
{
    return ::clock_gettime(clock, time);
}
