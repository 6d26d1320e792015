/*
 * Carries out the program's file, device, mount and clock calls against a folder that stands for
 * the board's root. Open asks the instrument whether a path is a device node and records its
 * descriptor in m_nodes; later calls look the descriptor up there and go to the device within a
 * session, or to LinuxPlatform when it is not listed. m_nodeLock guards m_nodes and m_mappings,
 * and m_mountLock the mount table. Neither lock is held while a session is open, which keeps them
 * out of any lock order with the instrument.
 */
#include "Platform/Simulation/SimulatedPlatform.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Platform/Simulation/SimulatedSoundTools.h"

namespace
{
// What a device call returns, as the system call returns it.
template <typename Result>
Result SystemCallResult(Result result)
{
    // A device result of -EINVAL becomes errno EINVAL and -1; zero and byte counts pass unchanged.
    if (result < 0)
    {
        errno = static_cast<int>(-result);
        return -1;
    }
    return result;
}

// The folders a board always has; everything else the program creates itself.
const char* const kBoardFolders[] = {
    "/dev", "/etc", "/mnt", "/sys/class/gpio", "/sys/class/pwm/pwmchip0", "/sys/block",
    "/usr/share/vetra/bin/configuration", "/var/log/vetra/data", "/simulation",
};

// The folders of path below root; nothing above the root is ever made.
void MakeTree(const std::string& root, const std::string& path)
{
    // For /sys/class/gpio this makes sys, sys/class and sys/class/gpio in turn. A folder that
    // already exists only makes mkdir fail, which is ignored. The root itself must exist before
    // the call.
    std::string partial = root;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
    {
        // The leading slash yields an empty first part.
        if (part.empty())
        {
            continue;
        }
        partial += "/" + part;
        ::mkdir(partial.c_str(), 0755);
    }
}

// The root as an absolute path without "." or "..", taken once: a relative root would otherwise be
// built from "/" while every lookup stayed relative to the working directory.
std::string AbsoluteRoot(const std::string& root)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(root, error);
    if (error)
    {
        absolute = root;
    }
    std::string text = absolute.lexically_normal().string();
    // Normalising keeps a trailing slash, which would double up when MapPath appends "/" and a
    // part. A root of "/" alone is kept.
    while (text.size() > 1 && text.back() == '/')
    {
        text.pop_back();
    }
    return text;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        lines.push_back(line);
    }
    return lines;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines)
    {
        out << line << '\n';
    }
    // Closing first flushes the buffer, so a full disk shows up in fail() as well as a failed
    // open.
    out.close();
    return !out.fail();
}

// Field n (0-based) of a mount-table line.
std::string MountField(const std::string& line, int n)
{
    // Field 1 of "/dev/sda1 /mnt vfat rw" is "/mnt", the mount target. A line with too few fields
    // gives an empty string.
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i <= n; ++i)
    {
        if (!(fields >> field))
        {
            return std::string();
        }
    }
    return field;
}
}  // namespace

SimulatedPlatform::SimulatedPlatform(const std::string& root) : m_root(AbsoluteRoot(root))
{
    ::mkdir(m_root.c_str(), 0755);
    for (const char* folder : kBoardFolders)
    {
        MakeTree(m_root, folder);
    }
    // Append mode creates the table if it is absent and keeps the entries of an earlier run.
    std::ofstream touch(m_root + "/etc/mtab", std::ios::app);
    m_instrument = std::make_unique<InstrumentModel>(m_root);
    m_instrument->Populate();
    SimulatedSoundTools::Install(m_root);
}

std::string SimulatedPlatform::BoardPath(const std::string& path) const
{
    // MapPath always begins with m_root, so cutting that length off leaves the normalised board
    // path: "/sys/./class//gpio" becomes "/sys/class/gpio", and "/" becomes empty. Device lookups
    // thus meet one spelling of each path.
    return MapPath(path).substr(m_root.size());
}

std::string SimulatedPlatform::MapPath(const std::string& absolutePath) const
{
    // The path is resolved as text alone, without looking at links or at whether anything exists.
    // A path without a leading slash is taken from the root too.
    std::vector<std::string> parts;
    std::stringstream in(absolutePath);
    std::string part;
    while (std::getline(in, part, '/'))
    {
        if (part.empty() || part == ".")
        {
            continue;
        }
        if (part == "..")
        {
            // A ".." at the top is dropped, as the kernel does at "/", so "/../../etc" still maps
            // to etc below the root.
            if (!parts.empty())
            {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string mapped = m_root;
    for (const std::string& p : parts)
    {
        mapped += "/" + p;
    }
    return mapped;
}

// Mounting only adds a line to the table; no file system is attached, and flags and data have no
// effect. Source and target must both exist under the root, and the target must be a folder.
int SimulatedPlatform::Mount(const std::string& source, const std::string& target, const std::string& fileSystem,
                             unsigned long /*flags*/, const void* /*data*/)
{
    // The kernel resolves an empty path to nothing, not to the root.
    if (source.empty() || target.empty())
    {
        errno = ENOENT;
        return -1;
    }
    struct stat info;
    if (::stat(MapPath(source).c_str(), &info) != 0)
    {
        errno = ENOENT;
        return -1;
    }
    if (::stat(MapPath(target).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        errno = ENOENT;
        return -1;
    }
    // Held from reading the table to rewriting it, so that concurrent mounts and unmounts cannot
    // lose each other's lines.
    std::lock_guard<std::mutex> lock(m_mountLock);
    const std::string mtab = MapPath("/etc/mtab");
    std::vector<std::string> lines = ReadLines(mtab);
    for (const std::string& line : lines)
    {
        if (MountField(line, 1) == target)
        {
            errno = EBUSY;
            return -1;
        }
    }
    lines.push_back(source + " " + target + " " + fileSystem + " rw,relatime 0 0");
    if (!WriteLines(mtab, lines))
    {
        errno = EIO;
        return -1;
    }
    return 0;
}

int SimulatedPlatform::Unmount(const std::string& target)
{
    std::lock_guard<std::mutex> lock(m_mountLock);
    const std::string mtab = MapPath("/etc/mtab");
    std::vector<std::string> lines = ReadLines(mtab);
    std::vector<std::string> kept;
    bool found = false;
    for (const std::string& line : lines)
    {
        // Only the first line for the target goes; any further ones are kept.
        if (!found && MountField(line, 1) == target)
        {
            found = true;
            continue;
        }
        kept.push_back(line);
    }
    if (!found)
    {
        // umount also reports EINVAL for a target that is no mount point.
        errno = EINVAL;
        return -1;
    }
    if (!WriteLines(mtab, kept))
    {
        errno = EIO;
        return -1;
    }
    return 0;
}

int SimulatedPlatform::Stat(const std::string& path, struct stat* info)
{
    if (m_instrument->IsMissing(BoardPath(path)))
    {
        errno = ENOENT;
        return -1;
    }
    const int result = LinuxPlatform::Stat(path, info);
    const std::string mapped = MapPath(path);
    const std::string cards = MapPath("/dev/mmcblk");
    // Card images are regular files under the root, but callers expect block devices. Only the
    // type bits are exchanged; the permissions stay. The prefix covers partitions such as
    // mmcblk0p1 too.
    if (result == 0 && S_ISREG(info->st_mode) && mapped.compare(0, cards.size(), cards) == 0)
    {
        info->st_mode = (info->st_mode & ~static_cast<mode_t>(S_IFMT)) | S_IFBLK;
    }
    return result;
}

// Hands out a copy, so that the lock is free again before the device is called. Changes a device
// makes to its node are lost unless UpdateNode stores them.
bool SimulatedPlatform::FindNode(int fd, OpenNode& open)
{
    std::lock_guard<std::mutex> lock(m_nodeLock);
    auto found = m_nodes.find(fd);
    if (found == m_nodes.end())
    {
        return false;
    }
    // A descriptor closed behind our back and reused for another file is not the node any more.
    struct stat info;
    // Descriptor numbers are reused, so the number alone proves nothing; the device and inode
    // recorded by Open must still match. An entry that fails the test is dropped, and the call
    // then goes to the plain file.
    if (::fstat(fd, &info) != 0 || info.st_dev != found->second.device || info.st_ino != found->second.inode)
    {
        m_nodes.erase(found);
        return false;
    }
    open = found->second;
    return true;
}

void SimulatedPlatform::UpdateNode(int fd, const DeviceNode& node)
{
    std::lock_guard<std::mutex> lock(m_nodeLock);
    auto found = m_nodes.find(fd);
    // The descriptor may have been closed during the read; then there is nothing to update.
    if (found != m_nodes.end())
    {
        found->second.node.seenEdges = node.seenEdges;
    }
}

int SimulatedPlatform::Open(const std::string& path, int flags, mode_t mode)
{
    const std::string board = BoardPath(path);
    // Checked before the real open, which could otherwise create the missing file when flags
    // contain O_CREAT.
    if (m_instrument->IsMissing(board))
    {
        errno = ENOENT;
        return -1;
    }
    const int fd = LinuxPlatform::Open(path, flags, mode);
    OpenNode open;
    // A failed open returns with its errno untouched, and a file that is no device node stays out
    // of the table.
    if (fd < 0 || !m_instrument->Find(board, open.node))
    {
        return fd;
    }
    struct stat info;
    if (::fstat(fd, &info) == 0)
    {
        open.device = info.st_dev;
        open.inode = info.st_ino;
    }
    {
        InstrumentCore::Session session(m_instrument->Core());
        // Called before the node is stored, so whatever Opened sets in it becomes part of the
        // table entry.
        open.node.device->Opened(open.node);
    }
    std::lock_guard<std::mutex> lock(m_nodeLock);
    m_nodes[fd] = open;
    return fd;
}

int SimulatedPlatform::Close(int fd)
{
    {
        std::lock_guard<std::mutex> lock(m_nodeLock);
        // Erased before the real close: once the number is free, another thread's Open may receive
        // it, and erasing later would remove that new entry.
        m_nodes.erase(fd);
    }
    return LinuxPlatform::Close(fd);
}

ssize_t SimulatedPlatform::Write(int fd, const void* buffer, size_t count)
{
    OpenNode open;
    if (!FindNode(fd, open))
    {
        return LinuxPlatform::Write(fd, buffer, count);
    }
    InstrumentCore::Session session(m_instrument->Core());
    return SystemCallResult(open.node.device->Write(fd, open.node, buffer, count));
}

ssize_t SimulatedPlatform::Read(int fd, void* buffer, size_t count)
{
    OpenNode open;
    if (!FindNode(fd, open))
    {
        return LinuxPlatform::Read(fd, buffer, count);
    }
    ssize_t result = 0;
    bool hangs = false;
    {
        InstrumentCore::Session session(m_instrument->Core());
        // Asked in the same session as the read. The endless wait comes after the session has
        // ended, so other threads can go on using the instrument.
        hangs = open.node.device->ReadHangs(open.node);
        if (!hangs)
        {
            result = open.node.device->Read(fd, open.node, buffer, count);
        }
    }
    // Until the process ends; nothing can end such a call.
    while (hangs)
    {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
    // Read worked on a copy; without this the same edge would be reported as unread again.
    UpdateNode(fd, open.node);
    return SystemCallResult(result);
}

int SimulatedPlatform::Ioctl(int fd, unsigned long request, void* argument)
{
    OpenNode open;
    if (!FindNode(fd, open))
    {
        return LinuxPlatform::Ioctl(fd, request, argument);
    }
    InstrumentCore::Session session(m_instrument->Core());
    return SystemCallResult(open.node.device->Ioctl(open.node, request, argument));
}

// Splits the entries into nodes that signal edges and all others. If there are none of the first
// kind, the real poll does everything, including the wait.
int SimulatedPlatform::Poll(struct pollfd* fds, nfds_t count, int timeoutMs)
{
    std::vector<DeviceNode> nodes;
    std::vector<nfds_t> watched;
    std::vector<bool> isWatched(count, false);
    for (nfds_t i = 0; i < count; ++i)
    {
        OpenNode open;
        if (fds[i].fd >= 0 && FindNode(fds[i].fd, open) && open.node.device->SignalsEdges(open.node))
        {
            nodes.push_back(open.node);
            watched.push_back(i);
            isWatched[i] = true;
        }
    }
    if (nodes.empty())
    {
        return LinuxPlatform::Poll(fds, count, timeoutMs);
    }
    // A value file is always readable and writable, as every sysfs attribute; only its edge waits.
    // The other descriptors are looked at once, without waiting.
    constexpr short kAlwaysReady = POLLIN | POLLOUT | POLLRDNORM | POLLWRNORM;
    // Counts entries with any revents set, which is what poll returns.
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i)
    {
        fds[i].revents = 0;
        if (isWatched[i])
        {
            // Asking for POLLIN and POLLPRI gives POLLIN at once, so the call will not wait;
            // asking for POLLPRI alone leaves revents 0 and waits for the edge.
            fds[i].revents = static_cast<short>(fds[i].events & kAlwaysReady);
        }
        else if (fds[i].fd >= 0)
        {
            struct pollfd one = fds[i];
            if (::poll(&one, 1, 0) > 0)
            {
                fds[i].revents = one.revents;
            }
        }
        ready += fds[i].revents != 0 ? 1 : 0;
    }
    std::vector<bool> fired(nodes.size(), false);
    {
        InstrumentCore::Session session(m_instrument->Core());
        // The timeout applies only while nothing is ready; otherwise the edges are looked at with
        // a timeout of 0.
        session.WaitFor(
            [&] {
                bool any = false;
                // Every node is asked on each pass, without stopping at the first edge, so that
                // fired is complete for all of them when the wait ends.
                for (size_t k = 0; k < nodes.size(); ++k)
                {
                    fired[k] = nodes[k].device->HasEdge(nodes[k]);
                    any = any || fired[k];
                }
                return any;
            },
            ready > 0 ? 0 : timeoutMs);
    }
    for (size_t k = 0; k < watched.size(); ++k)
    {
        struct pollfd& entry = fds[watched[k]];
        if (fired[k])
        {
            // An entry that was already ready has been counted, and its edge must not count it
            // twice.
            const bool wasReady = entry.revents != 0;
            // POLLERR is reported whether asked for or not, POLLPRI only on request: events of
            // POLLPRI give both, events of POLLIN give POLLIN and POLLERR.
            entry.revents =
                static_cast<short>(entry.revents | ((POLLPRI | POLLERR) & (entry.events | POLLERR | POLLHUP)));
            ready += wasReady ? 0 : 1;
        }
    }
    return ready;
}

void* SimulatedPlatform::Map(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    OpenNode open;
    if (!FindNode(fd, open))
    {
        return LinuxPlatform::Map(address, length, protection, flags, fd, offset);
    }
    void* mapped;
    {
        InstrumentCore::Session session(m_instrument->Core());
        // The device hears of the range before it is mapped, in the same session as the mapping
        // itself.
        open.node.device->Remap(offset, length);
        mapped = LinuxPlatform::Map(address, length, protection, flags, fd, offset);
    }
    if (mapped != MAP_FAILED)
    {
        // A failed mapping is not recorded. The start address is the key, so Unmap finds the entry
        // only when given the address returned here.
        std::lock_guard<std::mutex> lock(m_nodeLock);
        m_mappings[mapped] = Mapping{open.node.device, offset, length};
    }
    return mapped;
}

int SimulatedPlatform::Unmap(void* address, size_t length)
{
    Mapping mapping{nullptr, 0, 0};
    {
        std::lock_guard<std::mutex> lock(m_nodeLock);
        auto found = m_mappings.find(address);
        if (found != m_mappings.end())
        {
            mapping = found->second;
            // Removed before the real unmap, after which the same address could be handed to a new
            // mapping.
            m_mappings.erase(found);
        }
    }
    if (mapping.device != nullptr)
    {
        InstrumentCore::Session session(m_instrument->Core());
        // The device gets the range as it was mapped, not the length passed to Unmap, and gets it
        // while the memory is still there.
        mapping.device->Remap(mapping.offset, mapping.length);
    }
    return LinuxPlatform::Unmap(address, length);
}

int SimulatedPlatform::ClockGetTime(clockid_t clock, struct timespec* time)
{
    std::chrono::steady_clock::time_point now;
    // Only the monotonic clock can be held. Other clocks, a null time and a clock that is not held
    // go to the real call.
    if (clock != CLOCK_MONOTONIC || time == nullptr || !m_instrument->HeldTime(now))
    {
        return LinuxPlatform::ClockGetTime(clock, time);
    }
    // steady_clock counts on CLOCK_MONOTONIC.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    // 2500000000 ns splits into 2 s and 500000000 ns.
    time->tv_sec = static_cast<time_t>(since / 1000000000);
    time->tv_nsec = static_cast<long>(since % 1000000000);
    return 0;
}
