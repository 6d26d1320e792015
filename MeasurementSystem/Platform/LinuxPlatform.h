/*
 * Declares the platform that talks to the real kernel. It has no data members, so one instance can
 * serve several threads at once, and whatever order the calls need comes from the kernel objects
 * behind the descriptors.
 */
#ifndef PLATFORM_LINUXPLATFORM_H
#define PLATFORM_LINUXPLATFORM_H

#include "Platform/Platform.h"

// The board: every call is the system call of the same name on the same path.
class LinuxPlatform : public Platform
{
public:
    std::string MapPath(const std::string& absolutePath) const override;

    int Open(const std::string& path, int flags, mode_t mode = 0) override;
    int Close(int fd) override;
    ssize_t Read(int fd, void* buffer, size_t count) override;
    ssize_t Write(int fd, const void* buffer, size_t count) override;
    off_t Seek(int fd, off_t offset, int whence) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    int Poll(struct pollfd* fds, nfds_t count, int timeoutMs) override;
    int Stat(const std::string& path, struct stat* info) override;
    int MakeDirectory(const std::string& path, mode_t mode) override;
    // Failure is MAP_FAILED, not null, as with mmap itself.
    void* Map(void* address, size_t length, int protection, int flags, int fd, off_t offset) override;
    int Unmap(void* address, size_t length) override;
    int Mount(const std::string& source, const std::string& target, const std::string& fileSystem,
              unsigned long flags, const void* data) override;
    // Takes the mount point, not the device that was given to Mount as source.
    int Unmount(const std::string& target) override;
    int ClockGetTime(clockid_t clock, struct timespec* time) override;
};

#endif
