/*
 * Exercises a log file on a simulated SD card: how its path is built, when it opens, and what
 * becomes of its rows when the card goes away or fills up. The fixture ties one card object to one
 * log file. The tests change the slot, the mount table or the room on the card underneath them,
 * then compare return values with the text that really reached the file. An open can only succeed
 * here once the file has a name and a card is in the slot.
 */
#include <dirent.h>

#include <ctime>

#include "Frameworks/Utilities/SdCard.h"
#include "Frameworks/Utilities/SdCardLogFile.h"
#include "SimulatedCard.h"
#include "support/SmallTmpfs.h"

namespace
{
// Returned by value and filled by localtime_r, so the result does not share the static buffer that
// localtime would use.
struct tm Now()
{
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return local;
}
std::string TodaysDate()
{
    const struct tm local = Now();
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}
// The day keeps its leading zero: on the 7th of a month this gives "07".
std::string TodaysDay()
{
    const struct tm local = Now();
    char text[8];
    std::strftime(text, sizeof text, "%d", &local);
    return text;
}

// The count includes ".", ".." and the descriptor that opendir itself holds, so it only means
// something when compared with another count taken the same way. It is 0 if the directory cannot
// be opened.
int OpenDescriptors()
{
    int n = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (fds != nullptr && readdir(fds) != nullptr)
    {
        ++n;
    }
    if (fds != nullptr)
    {
        closedir(fds);
    }
    return n;
}

class SdCardLogFileTest : public SimulatedCard
{
protected:
    SdCardLogFileTest()
    {
        // The stale mount table entry and the small tmpfs in the tests below name this same
        // directory, so it has to be changed in all of them together.
        m_card.SetMountPoint("/var/log/vetra/data");
        m_file.SetSdCard(&m_card);
    }

    std::string FileText() const { return TempRoot::ReadText(Board(m_file.GetPath())); }

    // Declared before m_file and so destroyed after it: the pointer handed to the file stays valid
    // for the file's whole life.
    SdCard m_card;
    SdCardLogFile m_file;
};
}  // namespace

TEST_F(SdCardLogFileTest, PathIsMountPointDateAndName)
{
    const std::string date = TodaysDate();
    // Exactly one slash ends up between directory and file name, whether or not the mount point
    // brings its own. An empty mount point gives a path directly under the root, such as
    // "/2024-03-07_measurement.csv".
    const struct
    {
        const char* mountPoint;
        const char* path;
    } cases[] = {
        {"/var/log/vetra/data", "/var/log/vetra/data/"},
        {"/var/log/vetra/data/", "/var/log/vetra/data/"},
        {"", "/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mountPoint);
        m_card.SetMountPoint(c.mountPoint);
        ASSERT_TRUE(m_file.SetName("measurement.csv"));
        EXPECT_EQ(c.path + date + "_measurement.csv", m_file.GetPath());
        EXPECT_EQ("measurement.csv", m_file.GetName());
        EXPECT_EQ(TodaysDay(), m_file.GetDay());
        EXPECT_EQ(date, m_file.GetDate());
    }

    // A refused name keeps what was there.
    const std::string before = m_file.GetPath();
    EXPECT_FALSE(m_file.SetName(""));
    EXPECT_EQ(before, m_file.GetPath());
    EXPECT_EQ("measurement.csv", m_file.GetName());

    // Without a card there is no mount point to start a path with, so even a good name is refused
    // and the path stays empty.
    SdCardLogFile cardless;
    EXPECT_FALSE(cardless.SetSdCard(nullptr));
    EXPECT_FALSE(cardless.SetName("status.csv"));
    EXPECT_EQ("", cardless.GetPath());
}

TEST_F(SdCardLogFileTest, OpenMountsThePresentCardAndAppends)
{
    InsertCard();
    ASSERT_TRUE(m_file.SetName("status.csv"));
    EXPECT_FALSE(m_file.IsEmpty());  // closed is not empty
    ASSERT_TRUE(m_file.Open());
    EXPECT_TRUE(m_card.IsMounted());
    EXPECT_TRUE(m_file.IsEmpty());

    ASSERT_TRUE(m_file.Write("a,b\r\n"));
    ASSERT_TRUE(m_file.Flush());
    EXPECT_FALSE(m_file.IsEmpty());
    m_file.Close();
    EXPECT_FALSE(m_file.IsOpen());
    EXPECT_FALSE(m_file.Flush());

    // The second open must neither truncate the file nor start at its beginning: the first row is
    // still expected in front of the new one.
    ASSERT_TRUE(m_file.Open());
    ASSERT_TRUE(m_file.Write("c,d\r\n"));
    m_file.Close();
    EXPECT_EQ("a,b\r\nc,d\r\n", FileText());
}

TEST_F(SdCardLogFileTest, NothingOpensWithoutACard)
{
    ASSERT_TRUE(m_file.SetName("status.csv"));
    EXPECT_FALSE(m_file.Open());
    // The failed open must not leave an empty file in the unmounted directory either.
    EXPECT_FALSE(TempRoot::Exists(Board(m_file.GetPath())));

    // A card that went while its mount point is still listed: the stale entry is released.
    SetMountTable("/dev/mmcblk0p1 /var/log/vetra/data vfat rw 0 0\n");
    EXPECT_FALSE(m_file.Open());
    EXPECT_EQ("", MountTable());
    EXPECT_FALSE(m_file.Write("row\r\n"));

    SdCardLogFile cardless;
    EXPECT_FALSE(cardless.Open());
    EXPECT_FALSE(cardless.Write("row\r\n"));
}

TEST_F(SdCardLogFileTest, OpeningAgainKeepsOneStream)
{
    InsertCard();
    ASSERT_TRUE(m_file.SetName("status.csv"));
    ASSERT_TRUE(m_file.Open());
    // Taken after the first open, so the one stream is already counted. A stream leaked by each
    // further open would raise the second count by 5.
    const int descriptors = OpenDescriptors();
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(m_file.Open());
    }
    EXPECT_EQ(descriptors, OpenDescriptors());
    ASSERT_TRUE(m_file.Write("row\r\n"));
    m_file.Close();
    EXPECT_EQ("row\r\n", FileText());
}

TEST_F(SdCardLogFileTest, PulledCardLosesTheRowAndSaysSoThenComesBack)
{
    InsertCard();
    ASSERT_TRUE(m_file.SetName("measurement.csv"));
    ASSERT_TRUE(m_file.Open());
    ASSERT_TRUE(m_file.Write("1\r\n"));
    // Flushed so that row 1 is in the file before the card goes; the final comparison counts on
    // it.
    ASSERT_TRUE(m_file.Flush());

    PullCard();
    // The failed write also closes the file and unmounts the card. Rows 2 and 3 are not kept for
    // later, which is why the final text goes straight from 1 to 4.
    EXPECT_FALSE(m_file.Write("2\r\n"));
    EXPECT_FALSE(m_file.IsOpen());
    EXPECT_FALSE(m_card.IsMounted());
    EXPECT_FALSE(m_file.Write("3\r\n"));

    // Put back: the next write mounts and reopens by itself.
    InsertCard();
    ASSERT_TRUE(m_file.Write("4\r\n"));
    EXPECT_TRUE(m_card.IsMounted());
    EXPECT_TRUE(m_file.IsOpen());
    m_file.Close();
    EXPECT_EQ("1\r\n4\r\n", FileText());
}

TEST_F(SdCardLogFileTest, WriteToAClosedFileOnAMountedCardFails)
{
    InsertCard();
    ASSERT_TRUE(m_card.Mount());
    ASSERT_TRUE(m_file.SetName("step.csv"));
    // Write opens the file by itself when it has to mount a returned card, as in the test above.
    // Here the card is mounted already and the file was never opened, so the row is refused and no
    // file appears.
    EXPECT_FALSE(m_file.Write("row\r\n"));
    EXPECT_FALSE(TempRoot::Exists(Board(m_file.GetPath())));
}

TEST_F(SdCardLogFileTest, ATextThatDoesNotFitIsNotWrittenAtAll)
{
    // One 4 KiB page for the file, the rest taken by a filler: the file's page has room for this much more.
    SmallTmpfs card(Board("/var/log/vetra/data"), 4 * 4096);
    if (!card.IsMounted())
    {
        GTEST_SKIP() << card.Error();
    }
    InsertCard();
    ASSERT_TRUE(m_file.SetName("measurement.csv"));
    ASSERT_TRUE(m_file.Open());
    const std::string first = "a,b\r\n";
    ASSERT_TRUE(m_file.Write(first));
    // Filled only after the first row, because that row gives the file its page. Filled earlier,
    // the card would have no page left for the file.
    ASSERT_TRUE(card.Fill());
    // The first row takes 5 bytes, so 4091 remain. The fitting row takes 4031 + 2 = 4033 and
    // leaves 58, too little for the next row's 102 but enough for the small one's 42. That leaves
    // 16, so the last row of 102 needs the filler gone.
    const size_t room = 4096 - first.size();

    const std::string fits = std::string(room - 60, 'x') + "\r\n";
    const std::string tooLong = std::string(100, 'y') + "\r\n";
    const std::string small = std::string(40, 'z') + "\r\n";
    const std::string later = std::string(100, 'w') + "\r\n";
    EXPECT_TRUE(m_file.Write(fits));
    EXPECT_FALSE(m_file.Write(tooLong)) << "only part of it would have fitted";
    EXPECT_EQ(first + fits, FileText());
    // The refused row used up no room and did not close the file, so a shorter one still goes in.
    EXPECT_TRUE(m_file.Write(small));

    card.Free();
    EXPECT_TRUE(m_file.Write(later));
    m_file.Close();
    EXPECT_EQ(first + fits + small + later, FileText());
}
