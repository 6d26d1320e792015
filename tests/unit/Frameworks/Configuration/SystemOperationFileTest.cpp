#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Frameworks/Configuration/SystemOperationFile.h"
#include "Frameworks/Utilities/XMLDocument.h"
#include "Platform/LinuxPlatform.h"
#include "support/LogCapture.h"
#include "support/TempRoot.h"

namespace
{
// The board's file calls with its absolute paths placed under a temporary root, so these tests run on
// the board build too.
class RootedPlatform : public LinuxPlatform
{
public:
    explicit RootedPlatform(std::string root) : m_root(std::move(root)) {}
    std::string MapPath(const std::string& absolutePath) const override { return m_root + absolutePath; }

private:
    std::string m_root;
};

const char* const kCounter = "TubingRunCycles";

class OperationFileFixture : public ::testing::Test
{
protected:
    OperationFileFixture() : m_platform(m_root.Path())
    {
        m_primary = m_root / SystemOperationFile::kPrimaryPath;
        m_backup = m_root / SystemOperationFile::kBackupPath;
    }

    void SetUp() override
    {
        ASSERT_EQ(0, ::mkdir((m_root / "/var").c_str(), 0755));
        ASSERT_EQ(0, ::mkdir((m_root / "/var/log").c_str(), 0755));
        ASSERT_EQ(0, ::mkdir((m_root / "/var/log/vetra").c_str(), 0755));
        ASSERT_EQ(0, ::mkdir((m_root / "/var/log/vetra/data").c_str(), 0755));
        Platform::Install(&m_platform);
    }

    void TearDown() override
    {
        delete SystemOperationFile::GetInstance();
        Platform::Install(nullptr);
    }

    // The instance as a new process start would load it.
    SystemOperationFile* Reload()
    {
        delete SystemOperationFile::GetInstance();
        return SystemOperationFile::GetInstance();
    }

    // As Reload, with the log of that one load alone.
    SystemOperationFile* LoadOnce()
    {
        delete SystemOperationFile::GetInstance();
        m_log.Clear();
        return SystemOperationFile::GetInstance();
    }

    // A saved document with the counter at value.
    std::string SavedWith(const std::string& value)
    {
        SystemOperationFile* file = Reload();
        EXPECT_TRUE(file->SetItemValue(kCounter, value));
        EXPECT_TRUE(file->Save());
        return TempRoot::ReadText(m_primary);
    }

    TempRoot m_root;
    RootedPlatform m_platform;
    LogCapture m_log;
    std::string m_primary;
    std::string m_backup;
};

TEST_F(OperationFileFixture, WithoutFilesTheDefaultIsUsedAndWrittenOnlyBySave)
{
    SystemOperationFile* file = SystemOperationFile::GetInstance();
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(file, SystemOperationFile::GetInstance());
    EXPECT_EQ("123456789", file->GetItemValue("SerialNumber"));
    EXPECT_EQ("0", file->GetItemValue(kCounter));
    EXPECT_TRUE(file->IncrementUIntItem(kCounter, 1));
    EXPECT_EQ("1", file->GetItemValue(kCounter));
    EXPECT_FALSE(TempRoot::Exists(m_primary));
    EXPECT_FALSE(TempRoot::Exists(m_backup));

    ASSERT_TRUE(file->Save());
    const std::string saved = TempRoot::ReadText(m_primary);
    EXPECT_EQ(saved, TempRoot::ReadText(m_backup));
    EXPECT_EQ("1", Reload()->GetItemValue(kCounter));
    EXPECT_TRUE(m_log.Texts().empty());
}

TEST_F(OperationFileFixture, DefaultDocumentIsWrittenExactlyAsBuiltIn)
{
    const std::string text = SystemOperationFile::kDefaultDocument;
    EXPECT_EQ(1059U, text.size());
    XMLDocument document;
    ASSERT_TRUE(document.SetDoc(text));
    EXPECT_EQ(text, document.GetDoc());
    ASSERT_TRUE(SystemOperationFile::GetInstance()->Save());
    EXPECT_EQ(text, TempRoot::ReadText(m_primary));
}

TEST_F(OperationFileFixture, CountersIncrementAsText)
{
    struct Case
    {
        const char* name;
        const char* start;
        double delta;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"ElectronicsRunHours", "0", 2.0, "2.00"},
        {"ElectronicsRunHours", "2.00", 2.0, "4.00"},
        {"RemoteIndicatorRunHours", "garbage", 2.0, "2.00"},
        {kCounter, "12", 1, "13"},
        {kCounter, "0x10", 1, "17"},
        {kCounter, "junk", 1, "1"},
        // The top of the range holds rather than wrapping to a negative count.
        {kCounter, "2147483647", 1, "2147483647"},
        {kCounter, "99999999999", 1, "2147483647"},
    };
    SystemOperationFile* file = SystemOperationFile::GetInstance();
    for (const auto& c : cases)
    {
        ASSERT_TRUE(file->SetItemValue(c.name, c.start));
        bool isFloat = std::string(c.name).find("Hours") != std::string::npos;
        EXPECT_TRUE(isFloat ? file->IncrementFloatItem(c.name, c.delta)
                            : file->IncrementUIntItem(c.name, static_cast<int>(c.delta)));
        EXPECT_EQ(c.expected, file->GetItemValue(c.name)) << c.name << " from " << c.start;
    }
    ASSERT_TRUE(file->Save());
    EXPECT_EQ("2147483647", Reload()->GetItemValue(kCounter));
}

TEST_F(OperationFileFixture, UnknownItemIsNeitherSetNorAdded)
{
    SystemOperationFile* file = SystemOperationFile::GetInstance();
    XMLDocument before;
    ASSERT_TRUE(before.SetDoc(SystemOperationFile::kDefaultDocument));
    EXPECT_FALSE(file->SetItemValue("NoSuchCounter", "5"));
    EXPECT_FALSE(file->IncrementUIntItem("NoSuchCounter", 1));
    EXPECT_FALSE(file->IncrementFloatItem("NoSuchCounter", 1.0));
    EXPECT_EQ("", file->GetItemValue("NoSuchCounter"));
    EXPECT_EQ(before.GetDoc(), file->GetDocument()->GetDoc());
}

TEST_F(OperationFileFixture, UnusablePrimaryFallsBackToTheBackupAndTheDefaultNeverReplacesADocument)
{
    const std::string backup = SavedWith("41");
    const struct
    {
        const char* name;
        std::string text;
        bool otherDocument;  // well formed, without the root or the section
    } badFiles[] = {
        {"broken", "<ROOT_ANALYZER><SYSTEM_INFO>", false},
        {"empty", "", false},
        {"other root", "<ROOT_OTHER><SYSTEM_INFO/></ROOT_OTHER>", true},
        {"no section", "<ROOT_ANALYZER><OTHER_INFO/></ROOT_ANALYZER>", true},
        {"two roots", backup + "<ROOT_ANALYZER/>", false},
        {"zero-filled tail", backup.substr(0, 200) + std::string(backup.size() - 200, '\0'), false},
    };
    const std::string shape = "\" has no ROOT_ANALYZER with a readable SYSTEM_INFO";
    const std::string notUpdated =
        "SystemOperationFile::LoadDocument  The run counters are not updated until the operation file is repaired";
    for (const auto& bad : badFiles)
    {
        SCOPED_TRACE(bad.name);
        TempRoot::WriteText(m_primary, bad.text);
        TempRoot::WriteText(m_backup, backup);
        SystemOperationFile* file = LoadOnce();
        ASSERT_NE(nullptr, file);
        EXPECT_EQ("41", file->GetItemValue(kCounter));
        EXPECT_EQ(bad.otherDocument ? 1 : 0, m_log.Count("SystemOperationFile::LoadDocument  \"" + m_primary + shape));

        // The next save rewrites both files whole.
        ASSERT_TRUE(file->IncrementUIntItem(kCounter, 1));
        ASSERT_TRUE(file->Save());
        EXPECT_EQ(TempRoot::ReadText(m_primary), TempRoot::ReadText(m_backup));
        EXPECT_EQ("42", Reload()->GetItemValue(kCounter));

        // Without a usable file the default starts the counts again, unless that would overwrite a
        // document someone wrote: then nothing is counted, and the next look loads again.
        for (const auto& files : {std::make_pair(bad.text, bad.text), std::make_pair(bad.text, std::string()),
                                  std::make_pair(std::string(), bad.text)})
        {
            TempRoot::WriteText(m_primary, files.first);
            TempRoot::WriteText(m_backup, files.second);
            file = LoadOnce();
            if (!bad.otherDocument)
            {
                ASSERT_NE(nullptr, file);
                EXPECT_EQ("0", file->GetItemValue(kCounter));
                EXPECT_TRUE(m_log.Texts().empty());
                continue;
            }
            EXPECT_EQ(nullptr, file);
            EXPECT_EQ(files.first.empty() ? 0 : 1, m_log.CountContaining(m_primary + shape));
            EXPECT_EQ(files.second.empty() ? 0 : 1, m_log.CountContaining(m_backup + shape));
            EXPECT_EQ(1, m_log.Count(notUpdated));
            EXPECT_EQ(nullptr, SystemOperationFile::GetInstance());
            EXPECT_EQ(files.first, TempRoot::ReadText(m_primary));
            EXPECT_EQ(files.second, TempRoot::ReadText(m_backup));
        }
    }
    TempRoot::WriteText(m_backup, backup);
    EXPECT_EQ("41", Reload()->GetItemValue(kCounter)) << "a repaired file is loaded";
}

TEST_F(OperationFileFixture, SaveLogsAFailedPrimaryAndReportsWhetherTheBackupWasWritten)
{
    // A directory in a file's place makes its save fail; the other file is still written. A primary that
    // keeps older counts would be loaded at the next start: its failure is logged.
    const struct
    {
        const std::string* blocked;
        bool saved;
        std::vector<std::string> logged;
    } cases[] = {{&m_primary, true, {"SystemOperationFile::Save  Unable to save \"" + m_primary + "\""}},
                 {&m_backup, false, {}}};
    int value = 9;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(*c.blocked);
        std::remove(c.blocked->c_str());
        ASSERT_EQ(0, ::mkdir(c.blocked->c_str(), 0755));
        SystemOperationFile* file = LoadOnce();
        ASSERT_NE(nullptr, file);
        ASSERT_TRUE(file->SetItemValue(kCounter, std::to_string(value)));
        EXPECT_EQ(c.saved, file->Save());
        EXPECT_EQ(c.logged, m_log.Texts());
        EXPECT_EQ(std::to_string(value), Reload()->GetItemValue(kCounter)) << "the other file was written";
        ASSERT_EQ(0, ::rmdir(c.blocked->c_str()));
        ++value;
    }
}

// A power loss while Save writes one file leaves that file cut anywhere (or padded with zeros); the other
// file is whole. Every such state must load one of the two last saved counts, never the default.
TEST_F(OperationFileFixture, InterruptedSaveAlwaysLeavesALastSavedState)
{
    const std::string previous = SavedWith("500");
    const std::string next = SavedWith("501");
    ASSERT_NE(previous, next);
    // Random cut points, plus the edges and each side of the root's end tag.
    std::mt19937 random(20240601);
    std::vector<size_t> cuts = {0, 1, next.size() - 1, next.rfind("</ROOT_ANALYZER>"), next.rfind('>')};
    for (int i = 0; i < 150; ++i)
    {
        cuts.push_back(std::uniform_int_distribution<size_t>(0, next.size() - 1)(random));
    }
    for (size_t cut : cuts)
    {
        const std::string cutText = next.substr(0, cut);
        const std::string paddedText = cutText + std::string(next.size() - cut, '\0');
        for (const std::string& partial : {cutText, paddedText})
        {
            // Writing the primary: the backup still holds the previous save.
            TempRoot::WriteText(m_primary, partial);
            TempRoot::WriteText(m_backup, previous);
            std::string value = Reload()->GetItemValue(kCounter);
            ASSERT_TRUE(value == "500" || value == "501") << "primary cut at " << cut << ": " << value;

            // Writing the backup: the primary is already whole with the new save.
            TempRoot::WriteText(m_primary, next);
            TempRoot::WriteText(m_backup, partial);
            ASSERT_EQ("501", Reload()->GetItemValue(kCounter)) << "backup cut at " << cut;
        }
    }
}
}  // namespace
