#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frameworks/Configuration/ConfigurationRanges.h"
#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/InfoContainer.h"
#include "Frameworks/Configuration/MeasurementEngineConfigInfo.h"
#include "System/Probes.h"
#include "support/LogCapture.h"
#include "support/TempRoot.h"

namespace
{
const char* const kSection = "MEASUREMENT_ENGINE_INFO";

class ReaderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_section.SetItems(new ItemInfoContainer);
        for (const auto& entry : std::vector<std::pair<const char*, const char*>>{{"PrimeCycleCount", " 0X10 "},
                                                                                  {"DarkHighRejectNum", "12"},
                                                                                  {"DetectorOutputLevelDev", "2.5"},
                                                                                  {"Name", " Local "},
                                                                                  {"Flag", "On"}})
        {
            Add(entry.first, entry.second);
        }
    }

    void Add(const char* name, const char* value)
    {
        auto* item = new ItemInfoElement;
        item->SetName(name);
        item->SetValue(value);
        ASSERT_TRUE(m_section.GetItems()->AddItem(item));
    }

    LogCapture m_log;
    MeasurementEngineConfigInfo m_section;
};

TEST_F(ReaderFixture, ConvertsCopiesAndLeavesTheSectionAsItWas)
{
    ConfigurationReader reader(&m_section, kSection, "Reader::Init", Controller::MeasurementEngine);
    int prime = 0;
    long rejects = 0;
    double deviation = 0.0;
    float deviationF = 0.0F;
    StdString name;
    bool flag = false;
    EXPECT_TRUE(reader.ReadInt("PrimeCycleCount", prime));
    EXPECT_TRUE(reader.ReadLong("DarkHighRejectNum", rejects));
    EXPECT_TRUE(reader.ReadDouble("DetectorOutputLevelDev", deviation));
    EXPECT_TRUE(reader.ReadFloat("DetectorOutputLevelDev", deviationF));
    EXPECT_TRUE(reader.ReadText("Name", name));
    EXPECT_TRUE(reader.ReadBool("Flag", flag));
    EXPECT_EQ(16, prime);
    EXPECT_EQ(12, rejects);
    EXPECT_DOUBLE_EQ(2.5, deviation);
    EXPECT_FLOAT_EQ(2.5F, deviationF);
    EXPECT_EQ(" Local ", name);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(reader.IsComplete());
    EXPECT_TRUE(m_log.Texts().empty());
    // The conversions work on copies: the item keeps its text.
    EXPECT_EQ(" 0X10 ", m_section.GetItem("PrimeCycleCount")->GetValue());
    EXPECT_EQ(" 0X10 ", reader.GetText("PrimeCycleCount", "1"));
}

TEST_F(ReaderFixture, MissingRequiredKeyIsLoggedOnceAndNeverUsed)
{
    ConfigurationReader reader(&m_section, kSection, "Reader::Init", Controller::MeasurementEngine);
    reader.SetFile("/etc/a.xml");
    long delay = -1;
    EXPECT_FALSE(reader.ReadLong("LEDSettleTime", delay));
    EXPECT_EQ(-1, delay) << "the field keeps its default";
    EXPECT_FALSE(reader.ReadLong("primeCycleCount", delay)) << "names are case-sensitive";
    int prime = 0;
    EXPECT_TRUE(reader.ReadInt("PrimeCycleCount", prime));
    EXPECT_FALSE(reader.IsComplete());
    const auto entries = m_log.Entries();
    ASSERT_EQ(2U, entries.size());
    EXPECT_EQ("Reader::Init Missing configuration item \"LEDSettleTime\" in section \"MEASUREMENT_ENGINE_INFO\" of "
              "\"/etc/a.xml\"",
              entries[0].text);
    EXPECT_EQ(ERROR_LOG_LEVEL, entries[0].level);
    EXPECT_EQ(Controller::MeasurementEngine, entries[0].controller);
    EXPECT_EQ("Reader::Init Missing configuration item \"primeCycleCount\" in section \"MEASUREMENT_ENGINE_INFO\" "
              "of \"/etc/a.xml\"",
              entries[1].text);
}

TEST_F(ReaderFixture, KeysWithDefaultsReadAMissingSectionAsAnEmptyOne)
{
    ConfigurationReader absent(static_cast<const ConfigurationBase*>(nullptr), "TEST_INTERFACE_INFO", "Reader::Init",
                               Controller::TestInterface);
    EXPECT_EQ("127.0.0.1", absent.GetText("TestServerIPAddress", "127.0.0.1"));
    EXPECT_FALSE(absent.GetBool("StartInTestMode", false));
    EXPECT_FALSE(absent.Has("PrimeCycleCount"));
    EXPECT_TRUE(absent.IsComplete());
    StdString text = "kept";
    EXPECT_FALSE(absent.ReadText("Name", text));
    EXPECT_EQ("kept", text);
    EXPECT_EQ(1, m_log.CountContaining("Missing configuration item \"Name\""));

    ConfigurationReader present(&m_section, kSection, "Reader::Init", Controller::MeasurementEngine);
    EXPECT_EQ(" Local ", present.GetText("Name", "x"));
    EXPECT_TRUE(present.GetBool("Flag", false));
    EXPECT_TRUE(present.Has("PrimeCycleCount"));
}

// A value that a working instrument cannot use is refused like a missing key: named, never used.
TEST(ConfigurationReader, NumbersMustBeFiniteOfTheirTypeAndInTheirRange)
{
    enum Kind
    {
        Whole,
        Number,
        Directory
    };
    const struct
    {
        Kind kind;
        const char* key;  // in MEASUREMENT_ENGINE_INFO (LogDataFilePath in LOGGING_INFO)
        const char* text;
        double read;       // when accepted
        const char* why;   // null: accepted
    } cases[] = {
        {Whole, "PrimeCycleCount", "1000", 1000, nullptr},
        {Whole, "PrimeCycleCount", " +7 ", 7, nullptr},
        {Whole, "PrimeCycleCount", "0x3E8", 1000, nullptr},
        {Whole, "PrimeCycleCount", "-0", 0, nullptr},
        {Whole, "PrimeCycleCount", "1001", 0, "1001 is outside 0 to 1000"},
        {Whole, "PrimeCycleCount", "0x3E9", 0, "0x3E9 is outside 0 to 1000"},
        {Whole, "DarkLowRejectNum", "-1", 0, "-1 is outside 0 to 1000"},
        {Whole, "PrimeCycleCount", "99999999999", 0, "99999999999 is outside 0 to 1000"},
        {Whole, "PrimeCycleCount", "99999999999999999999999", 0, "99999999999999999999999 is outside 0 to 1000"},
        {Whole, "PrimeCycleCount", "abc", 0, "\"abc\" is not a whole number"},
        {Whole, "PrimeCycleCount", "1.5", 0, "\"1.5\" is not a whole number"},
        {Whole, "PrimeCycleCount", "12abc", 0, "\"12abc\" is not a whole number"},
        {Whole, "PrimeCycleCount", "0x", 0, "\"0x\" is not a whole number"},
        {Whole, "PrimeCycleCount", " ", 0, "\"\" is not a whole number"},
        {Number, "ColorimeterCellConstant", "1714.818182", 1714.818182, nullptr},
        {Number, "ColorimeterCellConstant", " 1e3 ", 1000, nullptr},
        {Number, "LEDDutycycleAdjustStep", "0.01", 0.01, nullptr},
        {Number, "LEDDutycycleAdjustStep", "0", 0, "0 is outside 0.01 to 100"},
        {Number, "ColorimeterCellConstant", "abc", 0, "\"abc\" is not a finite number"},
        {Number, "DetectorOutputLevel", "nan", 0, "\"nan\" is not a finite number"},
        {Number, "DetectorOutputLevel", "-inf", 0, "\"-inf\" is not a finite number"},
        {Number, "DetectorOutputLevel", "1e999", 0, "\"1e999\" is not a finite number"},
        {Number, "DetectorOutputLevel", "2000000 counts", 0, "\"2000000 counts\" is not a finite number"},
        {Number, "DetectorOutputLevel", "", 0, "\"\" is not a finite number"},
        {Directory, "LogDataFilePath", "/mnt/data", 0, nullptr},
        {Directory, "LogDataFilePath", "", 0, "the directory is empty"},
        {Directory, "LogDataFilePath", "mnt/data", 0, "\"mnt/data\" is not an absolute directory"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.text + "'");
        const char* section = c.kind == Directory ? "LOGGING_INFO" : kSection;
        ItemInfoContainer items;
        auto* item = new ItemInfoElement;
        item->SetName(c.key);
        item->SetValue(c.text);
        items.AddItem(item);
        LogCapture log;
        ConfigurationReader reader(&items, section, "T::R", Controller::MeasurementEngine);
        reader.SetFile("/c.xml");
        bool read = false;
        double value = -5;
        StdString path = "kept";
        switch (c.kind)
        {
        case Whole:
        {
            int whole = -5;
            read = reader.ReadInt(c.key, whole);
            value = whole;
            break;
        }
        case Number:
            read = reader.ReadDouble(c.key, value);
            break;
        case Directory:
            read = reader.ReadPath(c.key, path);
            break;
        }
        EXPECT_EQ(c.why == nullptr, read);
        EXPECT_EQ(c.why == nullptr, reader.IsComplete());
        if (c.why == nullptr)
        {
            EXPECT_TRUE(log.Texts().empty());
            if (c.kind == Directory)
            {
                EXPECT_EQ(c.text, path);
            }
            else
            {
                EXPECT_DOUBLE_EQ(c.read, value);
            }
            continue;
        }
        EXPECT_EQ(c.kind == Directory ? StdString("kept") : path, path);
        if (c.kind != Directory)
        {
            EXPECT_EQ(-5, value) << "a refused value is never used";
        }
        const std::vector<std::string> expected = {std::string("T::R Invalid configuration item \"") + c.key +
                                                   "\" in section \"" + section + "\" of \"/c.xml\": " + c.why};
        EXPECT_EQ(expected, log.Texts());
    }
}

// A numeric key that no range was given for is never read; ranges print as the descriptions state them.
TEST(ConfigurationReader, AKeyWithoutARangeIsRefused)
{
    ItemInfoContainer items;
    auto* item = new ItemInfoElement;
    item->SetName("Port");
    item->SetValue("1200");
    items.AddItem(item);
    LogCapture log;
    ConfigurationReader reader(&items, "TEST_INTERFACE_INFO", "T::R", Controller::TestInterface);
    int port = 0;
    EXPECT_FALSE(reader.ReadInt("Port", port));
    EXPECT_EQ(0, port);
    EXPECT_EQ(1, log.Count("T::R Invalid configuration item \"Port\" in section \"TEST_INTERFACE_INFO\": no range "
                           "is known for it"));
    EXPECT_EQ("0 to 3600000", RangeText(*FindConfigurationRange("MEASUREMENT_STEP", "Duration")));
    EXPECT_EQ("0.01 to 100", RangeText(*FindConfigurationRange(kSection, "LEDDutycycleAdjustStep")));
}

TEST(ConfigurationReader, TextsGoStraightToTheSystemLogWhereAskedAndNameTheElement)
{
    TempRoot root;
    StderrCapture stderrCopy(root / "/stderr.txt");
    ItemInfoContainer items;
    for (const bool straight : {false, true})
    {
        ConfigurationReader reader(&items, "MEASUREMENT_STEP", "T::R", Controller::SystemControl);
        reader.SetElementName(straight ? "Mixing" : "Light");
        if (straight)
        {
            reader.SetReport(ConfigurationReader::Report::SystemLog);
        }
        int duration = 0;
        EXPECT_FALSE(reader.ReadInt("Duration", duration));
    }
    // Without a router the routed text goes nowhere; the other is in the system log.
    const std::vector<std::string> expected = {
        "T::R Missing configuration item \"Duration\" in MEASUREMENT_STEP \"Mixing\""};
    EXPECT_EQ(expected, stderrCopy.Entries());
}

TEST(ConfigurationReader, BooleanTexts)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"TRUE", true}, {" yes ", true}, {"On", true}, {"1", true},
        {"enabled", false}, {"0", false}, {"", false}, {"false", false},
    };
    for (const auto& c : cases)
    {
        ItemInfoContainer items;
        auto* item = new ItemInfoElement;
        item->SetName("Flag");
        item->SetValue(c.first);
        items.AddItem(item);
        ConfigurationReader reader(&items, "S", "T::R", Controller::SystemControl);
        bool value = !c.second;
        EXPECT_TRUE(reader.ReadBool("Flag", value));
        EXPECT_EQ(c.second, value) << "'" << c.first << "'";
    }
}

TEST(ItemInfoContainer, KeepsTheFirstOfAKeyAndOwnsWhatItTook)
{
    ItemInfoContainer items;
    auto* first = new ItemInfoElement;
    first->SetName("a");
    first->SetValue("v");
    ItemInfoElement second;
    second.SetName("a");
    EXPECT_TRUE(items.AddItem(first));
    EXPECT_FALSE(items.AddItem(&second)) << "not taken: the container must not delete it";
    EXPECT_FALSE(items.AddItem(nullptr));
    EXPECT_EQ(first, items.GetItem("a"));
    EXPECT_EQ(nullptr, items.GetItem("A"));
    EXPECT_EQ(1, items.GetCount()) << "a lookup adds nothing";

    auto* byValue = new ItemInfoElement;
    byValue->SetName("a");
    byValue->SetValue("v");
    EXPECT_TRUE(items.AddItemByValue(byValue));
    EXPECT_EQ(byValue, items.GetItem("v"));
    items.Clear();
    EXPECT_EQ(0, items.GetCount());

    InfoContainer containers;
    auto* container = new ItemInfoContainer;
    EXPECT_TRUE(containers.AddContainer(container, "k"));
    ItemInfoContainer notTaken;
    EXPECT_FALSE(containers.AddContainer(&notTaken, "k"));
    EXPECT_FALSE(containers.AddContainer(nullptr, "n"));
    EXPECT_EQ(container, containers.GetContainer("k"));
    EXPECT_EQ(nullptr, containers.GetContainer("n"));
    EXPECT_EQ(1, containers.GetCount());
}
}  // namespace
