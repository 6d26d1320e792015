/*
 * Mounts and unmounts a card at a chosen directory, reports its size and fill level, and requests
 * a signal when entries of /dev come or go. Mount and the size queries check the device node and
 * then the mount table on every call, so no mounted flag is kept. The object holds the mount point
 * and the descriptor of the /dev watch, -1 when there is none; the destructor closes the watch and
 * then unmounts.
 */
#include "Frameworks/Utilities/SdCard.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statfs.h>

#include "Drivers/GPIO.h"
#include "Frameworks/Utilities/FileStatus.h"
#include "Platform/BoardWiring.h"
#include "Platform/Platform.h"

SdCard::SdCard() : m_mountPoint(DefaultMountPoint)
{
}

SdCard::~SdCard()
{
    if (m_fd != -1)
    {
        Platform::Get().Close(m_fd);
        m_fd = -1;
    }
    Unmount();
}

bool SdCard::IsPresent()
{
    return FileStatus().IsBlockDevice(DevicePath);
}

StdString SdCard::EffectiveMountPoint() const
{
    return m_mountPoint.IsEmpty() ? StdString(DefaultMountPoint) : m_mountPoint;
}

bool SdCard::IsMounted() const
{
    return m_mountEntry.IsInMountTable(EffectiveMountPoint());
}

bool SdCard::Mount()
{
    // An empty or relative directory would be taken from wherever the process stands.
    if (m_mountPoint.IsEmpty() || m_mountPoint[0] != '/')
    {
        return false;
    }
    if (!IsPresent())
    {
        return false;
    }
    // A card already mounted there counts as success and is not mounted a second time on top.
    if (IsMounted())
    {
        return true;
    }
    if (!FileStatus().IsDirectory(m_mountPoint))
    {
        // A failure shows in the mount that follows.
        Platform::Get().MakeDirectory(m_mountPoint, 0700);
    }
    return Platform::Get().Mount(PartitionPath, m_mountPoint, FileSystemType, MS_SYNCHRONOUS, "") == 0;
}

bool SdCard::Unmount()
{
    return Platform::Get().Unmount(m_mountPoint) == 0;
}

bool SdCard::SetMountPoint(const StdString& path)
{
    // Accepts any text; Mount is where an empty or relative path is refused.
    m_mountPoint = path;
    return true;
}

int64_t SdCard::GetBytes(Size which) const
{
    // Without the mount check, statfs would report the file system that holds the bare directory.
    if (!IsPresent() || !IsMounted())
    {
        return -1;
    }
    struct statfs info;
    if (::statfs(Platform::Path(m_mountPoint).c_str(), &info) != 0)
    {
        return -1;
    }
    const int64_t blocks = static_cast<int64_t>(which == Size::Total ? info.f_blocks : info.f_bfree);
    return static_cast<int64_t>(info.f_bsize) * blocks;
}

int64_t SdCard::GetTotalBytes() const
{
    return GetBytes(Size::Total);
}

int64_t SdCard::GetFreeBytes() const
{
    return GetBytes(Size::Free);
}

bool SdCard::ReadStatusLine() const
{
    if (!IsPresent())
    {
        return false;
    }
    // Claimed for this one reading; released when the object goes.
    GPIO statusLine(Board::kSdCardPresence.port, Board::kSdCardPresence.pin);
    return statusLine.GetValue() == GPIO::kHigh;
}

bool SdCard::IsUsageAbove(uint8_t percent) const
{
    const int64_t total = GetTotalBytes();
    const int64_t freeBytes = GetFreeBytes();
    if (total <= 0 || freeBytes <= 0 || percent >= 100)
    {
        return false;
    }
    // For percent 80 and a total of 1000 the limit is 1000 * 20 / 100 = 200, so 199 free bytes
    // give true and 200 give false.
    return freeBytes < total * (100 - percent) / 100;
}

bool SdCard::WatchDevices(SignalHandler handler)
{
    const int signal = SIGRTMIN + 1;
    if (m_fd != -1)
    {
        Platform::Get().Close(m_fd);
        m_fd = -1;
    }
    struct sigaction action{};
    action.sa_sigaction = handler;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(signal, &action, nullptr) != 0)
    {
        return false;
    }
    m_fd = Platform::Get().Open("/dev", O_RDONLY);
    if (m_fd < 0)
    {
        m_fd = -1;
        return false;
    }
    // The signal is chosen before the watch starts, since an event would otherwise raise SIGIO.
    // Without DN_MULTISHOT the kernel reports one event and drops the watch, so another call is
    // needed to hear of the next.
    if (fcntl(m_fd, F_SETSIG, signal) != 0 || fcntl(m_fd, F_NOTIFY, DN_CREATE | DN_DELETE) != 0)
    {
        Platform::Get().Close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}
