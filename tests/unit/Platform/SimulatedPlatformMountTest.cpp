/*
 * Checks how the simulated platform keeps board paths inside its root and imitates mounting by
 * editing the tree's /etc/mtab. File, directory and mount calls are made with board paths, and the
 * outcome is read from the host side through TempRoot. The last test constructs the platform
 * itself, to cover a root given relative to the working directory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Platform/Simulation/SimulatedPlatform.h"
#include "support/SimulatedRoot.h"
#include "support/TempRoot.h"

namespace
{
class SimulatedPlatformTest : public ::testing::Test
{
protected:
    std::string Mtab() const { return TempRoot::ReadText(m_root / "/etc/mtab"); }

    SimulatedRoot m_root;
};

// A ".." at the top has no effect, as in a real root directory: in "/var/log/../../../../tmp/x"
// the first two steps reach the top and the other two stay there. The board's "/" maps to the root
// without a trailing slash.
TEST_F(SimulatedPlatformTest, PathsStayUnderTheRoot)
{
    const std::pair<const char*, std::string> cases[] = {
        {"/etc/mtab", "/etc/mtab"},
        {"/sys/class/gpio//export", "/sys/class/gpio/export"},
        {"/mnt/./sd", "/mnt/sd"},
        {"/../../etc/passwd", "/etc/passwd"},
        {"/var/log/../../../../tmp/x", "/tmp/x"},
        {"/", ""},
    };
    for (const auto& [board, underRoot] : cases)
    {
        EXPECT_EQ(m_root.Path() + underRoot, Platform::Path(board)) << board;
    }
}

// The data directory comes with the tree, so the file can be created without making its parents.
TEST_F(SimulatedPlatformTest, FileCallsWorkOnTheRootedTree)
{
    const int fd = Platform::Get().Open("/var/log/vetra/data/probe", O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The flags did not ask for O_CLOEXEC; the platform sets it on its own, so that programs
    // started later do not inherit the descriptor.
    EXPECT_TRUE((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    EXPECT_EQ(3, Platform::Get().Write(fd, "abc", 3));
    EXPECT_EQ(0, Platform::Get().Close(fd));
    EXPECT_EQ("abc", TempRoot::ReadText(m_root / "/var/log/vetra/data/probe"));
    struct stat info;
    EXPECT_EQ(0, Platform::Get().Stat("/var/log/vetra/data/probe", &info));
    EXPECT_EQ(3, info.st_size);
}

// A plain file is enough as the device node. The table is the record of what is mounted: a second
// mount on the same point gives EBUSY, and an unmount with no entry gives EINVAL.
TEST_F(SimulatedPlatformTest, MountAndUnmountEditTheMountTable)
{
    TempRoot::WriteText(m_root / "/dev/mmcblk0p1", "");
    ASSERT_EQ(0, Platform::Get().MakeDirectory("/mnt/sd-card", 0755));
    ASSERT_EQ(0, Platform::Get().Mount("/dev/mmcblk0p1", "/mnt/sd-card", "vfat", 0, nullptr));
    EXPECT_EQ("/dev/mmcblk0p1 /mnt/sd-card vfat rw,relatime 0 0\n", Mtab());

    errno = 0;
    EXPECT_EQ(-1, Platform::Get().Mount("/dev/mmcblk0p1", "/mnt/sd-card", "vfat", 0, nullptr));
    EXPECT_EQ(EBUSY, errno);

    ASSERT_EQ(0, Platform::Get().Unmount("/mnt/sd-card"));
    EXPECT_EQ("", Mtab());
    errno = 0;
    EXPECT_EQ(-1, Platform::Get().Unmount("/mnt/sd-card"));
    EXPECT_EQ(EINVAL, errno);
}

// Each attempt lacks just one requirement, first the node and then the mount point, and none of
// the refused mounts may leave an entry in the table.
TEST_F(SimulatedPlatformTest, MountNeedsTheDeviceNodeAndTheMountPoint)
{
    ASSERT_EQ(0, Platform::Get().MakeDirectory("/mnt/sd-card", 0755));
    errno = 0;
    EXPECT_EQ(-1, Platform::Get().Mount("/dev/mmcblk0p1", "/mnt/sd-card", "vfat", 0, nullptr));
    EXPECT_EQ(ENOENT, errno);
    TempRoot::WriteText(m_root / "/dev/mmcblk0p1", "");
    errno = 0;
    EXPECT_EQ(-1, Platform::Get().Mount("/dev/mmcblk0p1", "/mnt/missing", "vfat", 0, nullptr));
    EXPECT_EQ(ENOENT, errno);
    // An empty path names nothing, not the root.
    errno = 0;
    EXPECT_EQ(-1, Platform::Get().Mount("/dev/mmcblk0p1", "", "vfat", 0, nullptr));
    EXPECT_EQ(ENOENT, errno);
    errno = 0;
    EXPECT_EQ(-1, Platform::Get().Mount("", "/mnt/sd-card", "vfat", 0, nullptr));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ("", Mtab());
}

TEST(SimulatedPlatformRoot, ARelativeRootIsTakenFromTheWorkingDirectoryAndNothingIsMadeOutsideIt)
{
    TempRoot folder;
    char* saved = ::getcwd(nullptr, 0);
    ASSERT_NE(nullptr, saved);
    ASSERT_EQ(0, ::chdir(folder.Path().c_str()));
    // A name that exists nowhere else, so that a tree built at the top of the file system would show.
    const std::string name = folder.Path().substr(folder.Path().rfind('/') + 1) + "-board";
    {
        // The leading "./" and the trailing slash must both disappear from the root, or the mapped
        // paths below would not compare equal.
        SimulatedPlatform platform("./" + name + "/");
        EXPECT_EQ(folder.Path() + "/" + name, platform.GetRoot());
        EXPECT_EQ(folder.Path() + "/" + name + "/etc/mtab", platform.MapPath("/etc/mtab"));
    }
    // The working directory belongs to the whole process, so it is restored for the tests that
    // follow. The tree outlives the platform and is examined afterwards.
    EXPECT_EQ(0, ::chdir(saved));
    std::free(saved);
    EXPECT_TRUE(TempRoot::Exists(folder / ("/" + name + "/etc/mtab")));
    EXPECT_TRUE(TempRoot::Exists(folder / ("/" + name + "/var/log/vetra/data")));
    EXPECT_FALSE(TempRoot::Exists("/" + name));
}
}  // namespace
