#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Frameworks/Utilities/SdCard.h"
#include "SimulatedCard.h"
#include "support/WaitUntil.h"

using SdCardTest = SimulatedCard;

namespace
{
int CountLines(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    {
        ++n;
    }
    return n;
}
}  // namespace

TEST_F(SdCardTest, PresenceFollowsTheCardNode)
{
    EXPECT_FALSE(SdCard::IsPresent());
    InsertCard();
    EXPECT_TRUE(SdCard::IsPresent());
    PullCard();
    EXPECT_FALSE(SdCard::IsPresent());

    // Something of that name that is not a device node is no card.
    std::filesystem::create_directories(Board("/dev/mmcblk0"));
    EXPECT_FALSE(SdCard::IsPresent());
}

TEST_F(SdCardTest, MountedMeansAnEntryOnExactlyThatDirectory)
{
    const std::string table = "/dev/root / ext4 rw 0 0\n"
                              "/dev/mmcblk0p1 /mnt/sd-card vfat rw,sync 0 0\n"
                              "tmpfs /media/My\\040Card tmpfs rw 0 0\n";
    const struct
    {
        const char* mountPoint;
        bool mounted;
    } cases[] = {
        {"/mnt/sd-card", true},
        {"/mnt/sd-card/", true},
        {"/mnt/sd", false},  // a prefix of a mounted directory
        {"/mnt", false},
        {"/mnt/sd-card/data", false},
        {"vfat", false},  // another field of an entry
        {"/media/My Card", true},
        {"", true},  // no mount point means the default one
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mountPoint);
        // Each card object unmounts its mount point when it goes.
        SetMountTable(table);
        SdCard card;
        card.SetMountPoint(c.mountPoint);
        EXPECT_EQ(c.mounted, card.IsMounted());
    }
    SetMountTable("");
    SdCard unmounted;
    EXPECT_FALSE(unmounted.IsMounted());
}

TEST_F(SdCardTest, MountCreatesThePrivateMountPointOnlyForAPresentCard)
{
    {
        SdCard card;
        card.SetMountPoint("/var/log/vetra/data/sd");
        EXPECT_FALSE(card.Mount());
        EXPECT_FALSE(TempRoot::Exists(Board("/var/log/vetra/data/sd")));
        EXPECT_EQ("", MountTable());

        InsertCard();
        ASSERT_TRUE(card.Mount());
        struct stat info;
        ASSERT_EQ(0, ::stat(Board("/var/log/vetra/data/sd").c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(0700u, info.st_mode & 0777u);
        EXPECT_EQ(1, CountLines(MountTable(), "/dev/mmcblk0p1 /var/log/vetra/data/sd vfat"));

        // Mounted already: nothing more happens.
        EXPECT_TRUE(card.Mount());
        EXPECT_EQ(1, CountLines(MountTable(), "/var/log/vetra/data/sd"));
        EXPECT_TRUE(card.IsMounted());
    }
    // The owner going unmounts its data directory.
    EXPECT_EQ(0, CountLines(MountTable(), "/var/log/vetra/data/sd"));
}

// An empty or relative directory would put the card, and the data files, wherever the process stands;
// once mounted "there" the default mount point is what the table is asked about, so each write would
// mount again.
TEST_F(SdCardTest, NeverMountsOnAnEmptyOrRelativeDirectory)
{
    InsertCard();
    for (const char* mountPoint : {"", "data", "mnt/data", "./data"})
    {
        SCOPED_TRACE(mountPoint);
        SdCard card;
        card.SetMountPoint(mountPoint);
        EXPECT_FALSE(card.Mount());
        EXPECT_FALSE(card.Mount());
        EXPECT_EQ("", MountTable());
    }
}

TEST_F(SdCardTest, UnmountReportsWhetherAnythingWasMounted)
{
    InsertCard();
    SdCard card;
    EXPECT_FALSE(card.Unmount());
    ASSERT_TRUE(card.Mount());
    EXPECT_TRUE(card.Unmount());
    EXPECT_FALSE(card.IsMounted());
    EXPECT_FALSE(card.Unmount());
}

TEST_F(SdCardTest, SizesOnlyForAMountedCard)
{
    SdCard card;
    EXPECT_EQ(-1, card.GetTotalBytes());
    EXPECT_EQ(-1, card.GetFreeBytes());
    EXPECT_FALSE(card.IsUsageAbove(0));

    InsertCard();
    EXPECT_EQ(-1, card.GetTotalBytes());  // present, not mounted
    ASSERT_TRUE(card.Mount());
    const int64_t total = card.GetTotalBytes();
    const int64_t freeBytes = card.GetFreeBytes();
    EXPECT_GT(total, 0);
    EXPECT_GT(freeBytes, 0);
    EXPECT_LE(freeBytes, total);
    EXPECT_FALSE(card.IsUsageAbove(100));
    // Used share in whole percent, rounded down: the card is above anything below it.
    const int used = static_cast<int>((total - freeBytes) * 100 / total);
    if (used >= 1)
    {
        EXPECT_TRUE(card.IsUsageAbove(static_cast<uint8_t>(used - 1)));
    }
    if (used <= 98)
    {
        EXPECT_FALSE(card.IsUsageAbove(static_cast<uint8_t>(used + 1)));
    }

    PullCard();
    EXPECT_EQ(-1, card.GetFreeBytes());
}

namespace
{
std::atomic<int> g_deviceSignals{0};
void CountDeviceSignal(int, siginfo_t*, void*)
{
    g_deviceSignals.fetch_add(1);
}
}  // namespace

TEST_F(SdCardTest, WatchDevicesSignalsANewNode)
{
    g_deviceSignals = 0;
    {
        SdCard card;
        ASSERT_TRUE(card.WatchDevices(&CountDeviceSignal));
        InsertCard();
        WaitUntil([] { return g_deviceSignals.load() != 0; }, std::chrono::seconds(10));
        EXPECT_GT(g_deviceSignals.load(), 0);
    }
    // The watch ended with the object: no signal may arrive any more.
    signal(SIGRTMIN + 1, SIG_IGN);
}

TEST_F(SdCardTest, StatusLineIsReadOnlyWithACardAndReleasedAfterwards)
{
    SdCard card;
    const std::string line = Board("/sys/class/gpio/pioD9");
    const size_t before = m_root.Model().JournalEvents().size();
    EXPECT_FALSE(card.ReadStatusLine());
    // No card: the line is not even claimed.
    EXPECT_EQ(before, m_root.Model().JournalEvents().size());

    InsertCard();
    card.ReadStatusLine();
    EXPECT_GT(m_root.Model().JournalEvents().size(), before);
    EXPECT_FALSE(TempRoot::Exists(line));
}
