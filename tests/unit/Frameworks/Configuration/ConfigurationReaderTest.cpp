#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/InfoContainer.h"
#include "Frameworks/Configuration/TestInterfaceConfigInfo.h"
#include "support/LogCapture.h"

namespace
{
class ReaderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_section.SetItems(new ItemInfoContainer);
        for (const auto& entry : std::vector<std::pair<const char*, const char*>>{
                 {"Port", " 0X4B0 "}, {"Count", "12"}, {"Level", "2.5"}, {"Name", " Local "}, {"Flag", "On"}})
        {
            auto* item = new ItemInfoElement;
            item->SetName(entry.first);
            item->SetValue(entry.second);
            ASSERT_TRUE(m_section.GetItems()->AddItem(item));
        }
    }

    LogCapture m_log;
    TestInterfaceConfigInfo m_section;
};

TEST_F(ReaderFixture, ConvertsCopiesAndLeavesTheSectionAsItWas)
{
    ConfigurationReader reader(&m_section, "TEST_INTERFACE_INFO", "Reader::Init", Controller::TestInterface);
    int port = 0;
    long count = 0;
    double level = 0.0;
    float levelF = 0.0F;
    StdString name;
    bool flag = false;
    EXPECT_TRUE(reader.ReadInt("Port", port));
    EXPECT_TRUE(reader.ReadLong("Count", count));
    EXPECT_TRUE(reader.ReadDouble("Level", level));
    EXPECT_TRUE(reader.ReadFloat("Level", levelF));
    EXPECT_TRUE(reader.ReadText("Name", name));
    EXPECT_TRUE(reader.ReadBool("Flag", flag));
    EXPECT_EQ(1200, port);
    EXPECT_EQ(12, count);
    EXPECT_DOUBLE_EQ(2.5, level);
    EXPECT_FLOAT_EQ(2.5F, levelF);
    EXPECT_EQ(" Local ", name);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(reader.IsComplete());
    EXPECT_TRUE(m_log.Texts().empty());
    // The integer conversion trims and lower-cases its own object: the item keeps its text.
    EXPECT_EQ(" 0X4B0 ", m_section.GetItem("Port")->GetValue());
    EXPECT_EQ(" 0X4B0 ", reader.GetText("Port", "1"));
}

TEST_F(ReaderFixture, MissingRequiredKeyIsLoggedOnceAndNeverUsed)
{
    ConfigurationReader reader(&m_section, "TEST_INTERFACE_INFO", "Reader::Init", Controller::TestInterface);
    long delay = -1;
    EXPECT_FALSE(reader.ReadLong("AutoStartDelay", delay));
    EXPECT_EQ(-1, delay) << "the field keeps its default";
    EXPECT_FALSE(reader.ReadLong("port", delay)) << "names are case-sensitive";
    int port = 0;
    EXPECT_TRUE(reader.ReadInt("Port", port));
    EXPECT_FALSE(reader.IsComplete());
    const auto entries = m_log.Entries();
    ASSERT_EQ(2U, entries.size());
    EXPECT_EQ("Reader::Init Missing configuration item \"AutoStartDelay\" in section \"TEST_INTERFACE_INFO\"",
              entries[0].text);
    EXPECT_EQ(ERROR_LOG_LEVEL, entries[0].level);
    EXPECT_EQ(Controller::TestInterface, entries[0].controller);
    EXPECT_EQ("Reader::Init Missing configuration item \"port\" in section \"TEST_INTERFACE_INFO\"", entries[1].text);
}

TEST_F(ReaderFixture, KeysWithDefaultsReadAMissingSectionAsAnEmptyOne)
{
    ConfigurationReader absent(static_cast<const ConfigurationBase*>(nullptr), "TEST_INTERFACE_INFO", "Reader::Init",
                               Controller::TestInterface);
    EXPECT_EQ("127.0.0.1", absent.GetText("TestServerIPAddress", "127.0.0.1"));
    EXPECT_FALSE(absent.GetBool("StartInTestMode", false));
    EXPECT_FALSE(absent.Has("Port"));
    EXPECT_TRUE(absent.IsComplete());
    StdString text = "kept";
    EXPECT_FALSE(absent.ReadText("Name", text));
    EXPECT_EQ("kept", text);
    EXPECT_EQ(1, m_log.CountContaining("Missing configuration item \"Name\""));

    ConfigurationReader present(&m_section, "TEST_INTERFACE_INFO", "Reader::Init", Controller::TestInterface);
    EXPECT_EQ(" Local ", present.GetText("Name", "x"));
    EXPECT_TRUE(present.GetBool("Flag", false));
    EXPECT_TRUE(present.Has("Port"));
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
