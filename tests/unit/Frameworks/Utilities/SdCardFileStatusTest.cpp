/*
 * Checks file type and size queries against real file system objects, and mount table parsing
 * against fixed lines of text. The fixture creates a file, a FIFO, a link and a bound socket under
 * a temporary root before a test body runs, and closes the socket afterwards. The type test then
 * puts seven questions to each path in its table. The mount table tests use no fixture, since they
 * pass text in and compare the text that comes back.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Frameworks/Utilities/FileStatus.h"
#include "Frameworks/Utilities/MountEntry.h"
#include "support/TempRoot.h"

namespace
{
// One path with the answer expected from each of the seven type tests. The flags are adjacent
// bools filled by position, so a row in the wrong order still compiles.
struct TypeCase
{
    const char* name;
    std::string path;
    bool block, character, directory, fifo, regular, socket, link;
};

class FileStatusTypes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TempRoot::WriteText(m_root / "/file", "12345");
        ASSERT_EQ(0, ::mkfifo((m_root / "/fifo").c_str(), 0600));
        ASSERT_EQ(0, ::symlink((m_root / "/file").c_str(), (m_root / "/link").c_str()));
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // A failed assertion here ends SetUp and the test body is skipped, but TearDown still runs
        // and finds -1 in m_socket.
        ASSERT_GE(m_socket, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = m_root / "/socket";
        // The strict comparison leaves room for a terminator: copy() adds none, so the zero byte
        // after the path comes from the zeroed address.
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        socketPath.copy(address.sun_path, socketPath.size());
        // Binding is what creates the socket node on disk; the type test needs no listener.
        ASSERT_EQ(0, ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address));
    }
    void TearDown() override
    {
        if (m_socket >= 0)
        {
            ::close(m_socket);
        }
    }

    TempRoot m_root;
    int m_socket = -1;
};
}  // namespace

TEST_F(FileStatusTypes, EachTestMatchesOnlyItsOwnType)
{
    const TypeCase cases[] = {
        {"regular file", m_root / "/file", false, false, false, false, true, false, false},
        {"directory", m_root.Path(), false, false, true, false, false, false, false},
        {"fifo", m_root / "/fifo", false, false, false, true, false, false, false},
        {"socket", m_root / "/socket", false, false, false, false, false, true, false},
        // The type tests follow a link; only the link test looks at the link itself.
        {"symbolic link", m_root / "/link", false, false, false, false, true, false, true},
        {"character device", "/dev/null", false, true, false, false, false, false, false},
        {"missing path", m_root / "/missing", false, false, false, false, false, false, false},
        {"empty path", "", false, false, false, false, false, false, false},
    };
    for (const TypeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh object for each row keeps one path's result from reaching the next.
        FileStatus status;
        EXPECT_EQ(c.block, status.IsBlockDevice(c.path));
        EXPECT_EQ(c.character, status.IsCharacterDevice(c.path));
        EXPECT_EQ(c.directory, status.IsDirectory(c.path));
        EXPECT_EQ(c.fifo, status.IsFifo(c.path));
        EXPECT_EQ(c.regular, status.IsRegularFile(c.path));
        EXPECT_EQ(c.socket, status.IsSocket(c.path));
        EXPECT_EQ(c.link, status.IsSymbolicLink(c.path));
    }
}

TEST_F(FileStatusTypes, SizeAndDescriptors)
{
    FileStatus status;
    EXPECT_EQ(5, status.GetSize(m_root / "/file"));
    // -1 tells a missing file from an empty one, whose size would be 0.
    EXPECT_EQ(-1, status.GetSize(m_root / "/missing"));

    // Descriptor 0 is refused even though it is open.
    EXPECT_FALSE(status.Fstat(0));
    EXPECT_FALSE(status.Fstat(-1));
    const int fd = ::open((m_root / "/file").c_str(), O_RDONLY | O_CLOEXEC);
    // Zero must be excluded too, because Fstat refuses descriptor 0.
    ASSERT_GT(fd, 0);
    EXPECT_TRUE(status.Fstat(fd));
    EXPECT_EQ(5, status.GetStatus().st_size);
    ::close(fd);
}

TEST(SdCardMountTable, DirectoryFieldOfAnEntry)
{
    // The directory is the second field, after a space or a tab. Octal escapes are decoded once
    // the field is cut out, so \040 yields a blank without ending the name, and \134 yields one
    // backslash. Two backslashes in a row are no octal escape and stay as they are.
    const struct
    {
        const char* line;
        const char* directory;
    } cases[] = {
        {"/dev/mmcblk0p1 /mnt/sd-card vfat rw,sync 0 0", "/mnt/sd-card"},
        {"/dev/mmcblk0p1\t/var/log/vetra/data vfat rw 0 0", "/var/log/vetra/data"},
        {"/dev/sda1 /media/My\\040Card vfat rw 0 0", "/media/My Card"},
        {"/dev/sda1 /odd\\\\name ext4 rw 0 0", "/odd\\\\name"},
        {"/dev/sda1 /back\\134slash ext4 rw 0 0", "/back\\slash"},
        {"/dev/sda1", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.directory, MountEntry::DirectoryOf(c.line));
    }
}

TEST(SdCardMountTable, SettersIgnoreEmptyTexts)
{
    MountEntry entry;
    EXPECT_TRUE(entry.SetDevice("/dev/mmcblk0p1"));
    // A refused empty text returns false and leaves the earlier value in place, as the getter
    // confirms.
    EXPECT_FALSE(entry.SetDevice(""));
    EXPECT_EQ("/dev/mmcblk0p1", entry.GetDevice());
    EXPECT_TRUE(entry.SetDirectory("/mnt/sd-card"));
    EXPECT_FALSE(entry.SetDirectory(""));
    EXPECT_EQ("/mnt/sd-card", entry.GetDirectory());
    EXPECT_TRUE(entry.SetFileSystemType("vfat"));
    EXPECT_FALSE(entry.SetFileSystemType(""));
    EXPECT_EQ("vfat", entry.GetFileSystemType());
}
