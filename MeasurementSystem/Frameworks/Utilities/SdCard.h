#ifndef FRAMEWORKS_UTILITIES_SDCARD_H
#define FRAMEWORKS_UTILITIES_SDCARD_H

#include <signal.h>

#include <cstdint>

#include "Frameworks/Utilities/MountEntry.h"
#include "Frameworks/Utilities/StdString.h"

// The removable SD card that holds the data files: presence, mounting of its partition, size. Used by
// the one thread that owns the object; nothing is cached, every call asks the device node and the
// mount table anew.
class SdCard
{
public:
    using SignalHandler = void (*)(int, siginfo_t*, void*);

    static constexpr const char* DevicePath = "/dev/mmcblk0";
    static constexpr const char* PartitionPath = "/dev/mmcblk0p1";
    static constexpr const char* FileSystemType = "vfat";
    static constexpr const char* DefaultMountPoint = "/mnt/sd-card";

    SdCard();
    // Unmounts the mount point: the data directory goes when its owner goes.
    ~SdCard();
    SdCard(const SdCard&) = delete;
    SdCard& operator=(const SdCard&) = delete;

    static bool IsPresent();
    bool IsMounted() const;
    // False, and nothing made or mounted, for a mount point that is empty or not absolute.
    bool Mount();
    bool Unmount();

    bool SetMountPoint(const StdString& path);
    StdString GetMountPoint() const { return m_mountPoint; }

    // -1 unless the card is present and mounted and the file system answers.
    int64_t GetTotalBytes() const;
    int64_t GetFreeBytes() const;
    // The card slot's status line (port D, pin 9) reads 1; false without a card.
    bool ReadStatusLine() const;
    // True when more than percent of the card is used.
    bool IsUsageAbove(uint8_t percent) const;

    // Asks the kernel to signal (SIGRTMIN + 1) creations and deletions in /dev to handler.
    bool WatchDevices(SignalHandler handler);

private:
    enum class Size
    {
        Total,
        Free
    };
    int64_t GetBytes(Size which) const;
    StdString EffectiveMountPoint() const;

    StdString m_mountPoint;
    int m_fd = -1;
    MountEntry m_mountEntry;
};

#endif
