#include <sys/stat.h>

#include "cycletool/CycleTool.h"
#include "cycletool/DataLog.h"
#include "cycletool/Simulated/CycleToolFixture.h"
#include "support/SmallTmpfs.h"

namespace
{
const char* const kFile = "/mnt/sd-card/2012-12-31_logfile.csv";
const char* const kMounted = "/dev/mmcblk0p1 /mnt/sd-card vfat rw,relatime 0 0\n";

using CycleToolCard = CycleToolFixture;

TEST_F(CycleToolCard, OpenMountsThePresentCardAndAppends)
{
    InsertCard();
    EXPECT_FALSE(DataLog::is_sd_card_mounted());
    {
        DataLog log(kFile);
        ASSERT_TRUE(log.open());
        EXPECT_EQ(kMounted, MountTable());
        EXPECT_TRUE(log.write("a,\n"));
        // A second open keeps the stream: the row after it is not lost.
        EXPECT_TRUE(log.open());
        EXPECT_TRUE(log.write("b,\n"));
        log.close();
    }
    {
        DataLog again(kFile);
        ASSERT_TRUE(again.open());
        EXPECT_TRUE(again.write("c,\n"));
    }
    EXPECT_EQ("a,\nb,\nc,\n", Read(kFile));
    EXPECT_EQ(kMounted, MountTable());
    struct stat info;
    ASSERT_EQ(0, ::stat((m_root / "/mnt/sd-card").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u);

    // The program's own mount makes no mount point: that is the data log's.
    EXPECT_TRUE(unmount_sd_card());
    EXPECT_FALSE(unmount_sd_card());
    std::filesystem::remove_all(m_root / "/mnt/sd-card");
    EXPECT_FALSE(mount_sd_card());
    EXPECT_TRUE(DataLog::mount_sd_card());
    EXPECT_TRUE(mount_sd_card());
    EXPECT_EQ(kMounted, MountTable());
}

TEST_F(CycleToolCard, MountedMeansAnEntryForExactlyTheMountPoint)
{
    const struct
    {
        const char* table;
        bool mounted;
    } cases[] = {
        {"", false},
        {kMounted, true},
        {"/dev/mmcblk0p1 /mnt/sd-card/ vfat rw 0 0\n", true},
        {"/dev/sda1 /mnt/sd-card2 vfat rw 0 0\n", false},
        {"/dev/sda1 /mnt/sd-card\\040old vfat rw 0 0\n", false},
        {"/dev/sda1 /mnt vfat rw 0 0\n/dev/sda2 /mnt/sd vfat rw 0 0\n", false},
        {"/dev/sda1 / ext4 rw 0 0\n/dev/mmcblk0p1 /mnt/sd-card vfat rw 0 0\n", true},
    };
    for (const auto& c : cases)
    {
        SetMountTable(c.table);
        EXPECT_EQ(c.mounted, DataLog::is_sd_card_mounted()) << c.table;
        EXPECT_EQ(c.mounted, is_mounted("")) << c.table;
    }
    SetMountTable("/dev/sdb1 /mnt/usb\\040stick vfat rw 0 0\n");
    EXPECT_TRUE(is_mounted("/mnt/usb stick"));

    // A neighbour's entry does not stand for the card: opening mounts the card itself.
    InsertCard();
    SetMountTable("/dev/sda1 /mnt/sd-card2 vfat rw 0 0\n");
    DataLog log(kFile);
    ASSERT_TRUE(log.open());
    EXPECT_EQ(std::string("/dev/sda1 /mnt/sd-card2 vfat rw 0 0\n") + kMounted, MountTable());
}

TEST_F(CycleToolCard, WithoutTheCardNothingIsWritten)
{
    // Pulled while still listed: opening and writing unmount it, and both are false.
    SetMountTable(kMounted);
    DataLog log(kFile);
    EXPECT_FALSE(log.open());
    EXPECT_EQ("", MountTable());
    SetMountTable(kMounted);
    EXPECT_FALSE(log.write("lost,\n"));
    EXPECT_EQ("", MountTable());
    EXPECT_FALSE(DataLog::mount_sd_card());
    EXPECT_FALSE(mount_sd_card());

    // A file of that name on the root file system opens, but nothing goes to it without the card.
    TempRoot::WriteText(m_root / kFile, "kept,\n");
    DataLog stale(kFile);
    EXPECT_TRUE(stale.open());
    EXPECT_FALSE(stale.write("lost,\n"));
    stale.close();
    EXPECT_EQ("kept,\n", Read(kFile));

    // A card pulled while its file is open.
    InsertCard();
    DataLog open(kFile);
    ASSERT_TRUE(open.open());
    EXPECT_TRUE(open.write("written,\n"));
    PullCard();
    EXPECT_FALSE(open.write("lost,\n"));
    open.close();
    EXPECT_EQ("kept,\nwritten,\n", Read(kFile));
}

TEST_F(CycleToolCard, OnAFullCardARowIsWrittenWholeOrNotAtAll)
{
    InsertCard();
    // Two pages: one for the day file, one for the filler.
    SmallTmpfs card(m_root / "/mnt/sd-card", 2 * 4096);
    if (!card.IsMounted())
    {
        GTEST_SKIP() << card.Error();
    }
    const std::string first(3000, 'a');
    const std::string small = "c,\n";
    const std::string large = std::string(2000, 'b') + "\n";
    DataLog log(kFile);
    ASSERT_TRUE(log.open());
    ASSERT_TRUE(log.write(first));
    ASSERT_TRUE(card.Fill());
    // The day file's page has room for part of the large row only: none of it stays.
    EXPECT_FALSE(log.write(large));
    EXPECT_EQ(first.size(), Read(kFile).size());
    EXPECT_TRUE(log.write(small));
    EXPECT_FALSE(log.write(large));
    card.Free();
    EXPECT_TRUE(log.write(large));
    log.close();
    EXPECT_EQ(first + small + large, Read(kFile));
}

TEST_F(CycleToolCard, ShortPathsAreNotKept)
{
    InsertCard();
    DataLog log("/tmp/");
    EXPECT_FALSE(log.open());
    EXPECT_FALSE(log.write("lost,\n"));
    // open(path) takes any path.
    EXPECT_TRUE(log.open("/mnt/sd-card/x"));
    EXPECT_TRUE(log.write("y\n"));
    log.close();
    EXPECT_EQ("y\n", Read("/mnt/sd-card/x"));
}
}  // namespace
