/*
 * Builds small configuration documents as text, loads them through the configuration classes and
 * checks what is parsed, rejected, logged and written back. String helpers assemble items into
 * steps, steps into sections and sections into a document, so a test can swap one section and
 * leave the rest valid. Loading has two stages that the tests keep apart: LoadFile reads and
 * checks the XML, then GetXML turns the loaded document into section objects. Edits go the other
 * way: SetXML changes a document in memory, and the result is read again from its text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frameworks/Configuration/ConfigurationRanges.h"
#include "Frameworks/Configuration/StepDefinition.h"
#include "Frameworks/Configuration/StepNames.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Configuration/UserConfigurationFile.h"
#include "Frameworks/Utilities/XMLDocument.h"
#include "support/LogCapture.h"
#include "support/TempRoot.h"

namespace
{
// ANALYZER_SOURCE_DIR has to be a string literal supplied by the build, because the path is put
// together before any test runs.
const std::string kShippedConfiguration = std::string(ANALYZER_SOURCE_DIR) + "/configuration/analyzer.conf.xml";

// Name and value are pasted in unescaped, so a quote, an ampersand or a less-than sign in either
// would break the XML. The fixed description "d" and unit "u" differ from those in MakeItem, which
// lets the SetXML tests see that these attributes were replaced.
std::string Item(const std::string& name, const std::string& value)
{
    return "<INFO_ITEM name=\"" + name + "\" type=\"string\" value=\"" + value +
           "\" description=\"d\" unitOfMeasure=\"u\"/>";
}

// A step carries its name as the value of an inner item called "Step", not as an attribute of the
// element. Lookups by step name depend on that item.
std::string Step(const std::string& name, const std::string& duration = "1000")
{
    return "<MEASUREMENT_STEP>" + Item("Step", name) + Item("Duration", duration) + "</MEASUREMENT_STEP>";
}

// The list is inserted as raw XML, so passing an empty string gives an engine section that has its
// own item but no step list.
std::string EngineSection(const std::string& list)
{
    return "<MEASUREMENT_ENGINE_INFO>" + Item("PrimeCycleCount", "3") + list + "</MEASUREMENT_ENGINE_INFO>";
}

// The order element comes before the step on purpose: an engine section whose steps all stand
// before the order is rejected.
const std::string kGoodStepList = "<MEASUREMENT_STEP_LIST><MEASUREMENT_STEP_ORDER>" + Item("1", "HomePosition") +
                                  "</MEASUREMENT_STEP_ORDER>" + Step("HomePosition") + "</MEASUREMENT_STEP_LIST>";

// Every section with one item, the engine's with a valid step list.
std::vector<std::string> AllSections()
{
    // Tests replace entries by index and Present reports in this same order, so entry 3, the
    // engine, is also character 3 of the pattern. Moving or inserting an entry means changing
    // those indexes and patterns too.
    return {
        "<GENERAL_INFO>" + Item("SerialNumber", "S1") + "</GENERAL_INFO>",
        "<DEVICE_MONITOR_INFO>" + Item("k", "v") + "</DEVICE_MONITOR_INFO>",
        "<LOGGING_INFO>" + Item("LoggingLevel", "DEBUG_LOG_LEVEL") + "</LOGGING_INFO>",
        EngineSection(kGoodStepList),
        "<MESSAGING_ENGINE_INFO>" + Item("k", "v") + "</MESSAGING_ENGINE_INFO>",
        "<REMOTE_INDICATOR_INFO>" + Item("AlertFileName", "alert.wav") + "</REMOTE_INDICATOR_INFO>",
        "<SYSTEM_CONTROL_INFO>" + Item("AutoStartDelay", "10000") + "</SYSTEM_CONTROL_INFO>",
        "<SYSTEM_MONITOR_INFO>" + Item("AlarmLevel", "4.0") + "</SYSTEM_MONITOR_INFO>",
        "<TEST_INTERFACE_INFO>" + Item("TestServerPortNumber", "1200") + "</TEST_INTERFACE_INFO>",
        "<WEB_INTERFACE_INFO>" + Item("k", "v") + "</WEB_INTERFACE_INFO>",
    };
}

// The root name is used for both the start and the end tag, so another name still gives a
// well-formed document. An empty string among the sections only adds a blank line, which is how a
// test leaves a section out.
std::string Document(const std::vector<std::string>& sections, const std::string& root = "ROOT_ANALYZER")
{
    std::string text = "<?xml version=\"1.0\"?>\n<" + root + ">\n";
    for (const auto& section : sections)
    {
        text += section + "\n";
    }
    return text + "</" + root + ">\n";
}

// Loads a text through a file, as the system does.
class ConfigurationFixture : public ::testing::Test
{
protected:
    // Only the document is loaded here; the section pointers change when the test calls GetXML
    // afterwards. Each call writes the same path, so a second Load in one test replaces the text
    // of the first.
    bool Load(const std::string& text)
    {
        const std::string path = m_root / "analyzer.conf.xml";
        TempRoot::WriteText(path, text);
        return m_file.LoadFile(path);
    }

    // The null pattern of the ten section pointers, in the order of parsing.
    std::string Present() const
    {
        // Converting each pointer to the common base keeps null as null, so one loop can test them
        // all. The watchdog section is not in the list and has to be checked separately.
        const ConfigurationBase* sections[] = {
            m_file.GetGlobalConfigInfo(),         m_file.GetDeviceMonitorConfigInfo(),
            m_file.GetLoggingConfigInfo(),        m_file.GetMeasurementEngineConfigInfo(),
            m_file.GetMessagingEngineConfigInfo(), m_file.GetRemoteIndicatorControlConfigInfo(),
            m_file.GetSystemControlConfigInfo(),  m_file.GetSystemMonitoringConfigInfo(),
            m_file.GetTestInterfaceConfigInfo(),  m_file.GetWebDataInterfaceConfigInfo(),
        };
        std::string pattern;
        for (const auto* section : sections)
        {
            // With only the eighth section missing, the result is "xxxxxxx-xx": seven present, a
            // dash at index 7, then two present.
            pattern += section == nullptr ? '-' : 'x';
        }
        return pattern;
    }

    // Members are destroyed in reverse order, so the configuration file goes first, while the log
    // capture and the temporary directory still exist.
    TempRoot m_root;
    LogCapture m_log;
    SystemConfigurationFile m_file;
};

TEST_F(ConfigurationFixture, ShippedConfigurationHasEveryKeyEveryReaderNeeds)
{
    ASSERT_TRUE(m_file.LoadFile(kShippedConfiguration));
    ASSERT_TRUE(m_file.GetXML());
    EXPECT_EQ("xxxxxxxxxx", Present());
    EXPECT_EQ(nullptr, m_file.GetWatchDogSystemConfigInfo());
    // The front() call runs only when the expectation fails, and the list then has at least one
    // entry.
    EXPECT_TRUE(m_log.Texts().empty()) << m_log.Texts().front();

    struct Keys
    {
        const ConfigurationBase* section;
        std::vector<const char*> keys;
    };
    // Each row pairs a section with the keys that must exist in it with a non-empty value. The
    // device monitor, messaging and web sections have no row, so only their presence is checked. A
    // key that a reader newly depends on belongs here as well as in the shipped file.
    const std::vector<Keys> readers = {
        {m_file.GetGlobalConfigInfo(), {"SerialNumber", "DeviceID"}},
        {m_file.GetLoggingConfigInfo(),
         {"LoggingLevel", "LogMeasurementData", "LogMeasurementDataFileFormat", "LogMeasurementStepData",
          "LogMeasurementStepDataFileFormat", "LogStatusData", "LogStatusDataFileFormat", "LogDataFilePath",
          "LogMeasurementDataFileName", "LogMeasurementStepDataFileName", "LogStatusDataFileName"}},
        {m_file.GetMeasurementEngineConfigInfo(),
         {"PrimeCycleCount", "EmitterChannel", "EmitterDefaultFrequency", "EmitterDefaultDutyCycle",
          "ColorimeterCellConstant", "SampleSwitchDelay", "SampleSwitchDutyCycle", "FindHomeSpeed",
          "DarkHighRejectNum", "DarkLowRejectNum", "RefHighRejectNum", "RefLowRejectNum", "SampleHighRejectNum",
          "SampleLowRejectNum", "DetectorOutputLevel", "DetectorOutputLevelDev", "LEDDutycycleAdjustStep",
          "LEDSettleTime"}},
        {m_file.GetRemoteIndicatorControlConfigInfo(),
         {"AlertFileName", "AlarmFileName", "AlertFileGapBetweenPlay", "AlarmFileGapBetweenPlay",
          "LoopCurrentSenseResistance", "LoopVoltageAmpGain", "BlueLEDForwardVoltageDrop", "CableResistancePerFoot"}},
        {m_file.GetSystemControlConfigInfo(),
         {"DefaultMeasurementTimeout", "UserConfigFileLocation", "AutoStartMeasurement", "AutoStartDelay"}},
        {m_file.GetSystemMonitoringConfigInfo(), {"AlarmLevel", "AlertLevel", "AckTimeout"}},
        {m_file.GetTestInterfaceConfigInfo(),
         {"StartInTestMode", "TestServerIPAddress", "TestServerName", "TestServerPortNumber", "ConnectionRetryCount",
          "ConnectionRetryWaitPeriod", "EthernetInterfaceName"}},
    };
    for (const auto& reader : readers)
    {
        for (const char* key : reader.keys)
        {
            const ItemInfoElement* item = reader.section->GetItem(key);
            // This has to stop the test, since the next line dereferences the item.
            ASSERT_NE(nullptr, item) << key;
            EXPECT_FALSE(item->GetValue().empty()) << key;
        }
    }

    // All 19 steps, complete, under the names the cycle looks for.
    const MeasurementEngineConfigInfo* engine = m_file.GetMeasurementEngineConfigInfo();
    // A repeated step name is dropped with a log entry, so matching counts together with an empty
    // log show that the shipped file has no duplicates in either the steps or their order.
    EXPECT_EQ(kMeasurementStepCount, engine->GetMeasurementSteps()->GetCount());
    EXPECT_EQ(kMeasurementStepCount, engine->GetStepOrder()->GetCount());
    StepDefinition steps;
    // Build has to succeed before GetStep is used below, because the step objects are filled from
    // the parsed containers.
    ASSERT_TRUE(steps.Build(engine->GetMeasurementSteps()));
    EXPECT_EQ(kMeasurementStepCount, steps.GetCount());
    EXPECT_TRUE(m_log.Texts().empty());
    for (int index : {kDarkCountStepIndex, kLEDAdjustmentStepIndex, kReferenceStepIndex, kReactedSampleStepIndex})
    {
        EXPECT_TRUE(steps.GetStep(index)->GetADCMonitorOn()) << GetStepName(index);
    }
    EXPECT_FALSE(steps.GetStep(kDarkCountStepIndex)->GetLEDOn());
    EXPECT_TRUE(steps.GetStep(kReferenceStepIndex)->GetLEDOn());
    EXPECT_TRUE(steps.GetStep(0)->GetFindStartPosition());

    // Every range ends the description of its key, in every step: what a service engineer reads is what
    // the readers accept.
    for (size_t n = 0; n < ConfigurationRangeCount; ++n)
    {
        const ConfigurationRange& range = ConfigurationRanges[n];
        std::vector<const ItemInfoContainer*> holders;
        // Wrapping the literal in std::string makes this a comparison of characters rather than of
        // two pointers.
        if (range.section == std::string("MEASUREMENT_STEP"))
        {
            // The containers are keyed by step name, so the second half of each pair is the step
            // itself. A range for steps is therefore checked once per step, not once per file.
            for (const auto& step : engine->GetMeasurementSteps()->GetContainers())
            {
                holders.push_back(step.second);
            }
        }
        else if (range.section == std::string("SYSTEM_CONTROL_INFO"))
        {
            holders.push_back(m_file.GetSystemControlConfigInfo()->GetItems());
        }
        else if (range.section == std::string("TEST_INTERFACE_INFO"))
        {
            holders.push_back(m_file.GetTestInterfaceConfigInfo()->GetItems());
        }
        else
        {
            // Any section name not matched above is looked up among the engine's own items. A
            // range for a further section needs its own branch, or its key will be searched for in
            // the wrong place.
            holders.push_back(engine->GetItems());
        }
        for (const ItemInfoContainer* holder : holders)
        {
            const ItemInfoElement* item = holder->GetItem(range.key);
            ASSERT_NE(nullptr, item) << range.key;
            const std::string description = item->GetDescription();
            const std::string stated = " (" + RangeText(range) + ")";
            // The last occurrence has to start exactly where a suffix would: with a description of
            // 40 characters and a stated range of 12, rfind must return 28. A range in the middle
            // of the text does not count.
            EXPECT_EQ(description.size() - stated.size(), description.rfind(stated)) << range.key << ": "
                                                                                     << description;
        }
    }
}

TEST_F(ConfigurationFixture, LoadRefusesFilesThatAreNotWellFormedAndSaysWhy)
{
    const std::string good = Document(AllSections());
    const size_t root = good.find("<ROOT_ANALYZER>");
    // The cases are an empty file, a document cut in half, one cut ten characters into its last
    // tag so that it ends in "</ROOT_ANA", and a whole document followed by a second root.
    const struct
    {
        std::string text;
        const char* error;
    } bad[] = {
        {"", "is empty"},
        {good.substr(0, good.size() / 2), "is not well formed: "},
        {good.substr(0, good.rfind("</ROOT_ANALYZER>") + 10), "is not well formed: "},
        {good + "<ROOT_ANALYZER/>", "has more than one root element"},
    };
    for (const auto& c : bad)
    {
        EXPECT_FALSE(Load(c.text)) << c.text;
        // Position 0 means that the message begins with the expected text. The "not well formed"
        // entries end in a colon and leave the detail after it unchecked.
        EXPECT_EQ(0U, m_file.GetError().find(c.error)) << m_file.GetError();
        // No load has succeeded yet at this point, so there is no document to parse. The loop has
        // to stay ahead of the good loads below for this check to mean the same.
        EXPECT_FALSE(m_file.GetXML());
    }
    EXPECT_FALSE(m_file.LoadFile(m_root / "missing.xml"));
    // The path is recorded even when the file cannot be read, and the error text leaves it out, so
    // a caller combines the two for a full message.
    EXPECT_EQ(m_root / "missing.xml", m_file.GetPath());
    EXPECT_EQ("cannot be read: No such file or directory", m_file.GetError());

    // A DOCTYPE is read past: the file loads as it would without one.
    ASSERT_TRUE(Load(good.substr(0, root) + "<!DOCTYPE ROOT_ANALYZER SYSTEM \"/etc/passwd\">\n" + good.substr(root)));
    ASSERT_TRUE(m_file.GetXML());
    EXPECT_EQ("xxxxxxxxxx", Present());
    // The missing file above left an error behind, so this also shows that a successful load
    // clears it.
    EXPECT_EQ("", m_file.GetError());

    // A failed load keeps what was loaded before.
    ASSERT_TRUE(Load(good));
    ASSERT_TRUE(m_file.GetXML());
    // GetXML is not called after this failed load: the sections checked next are the ones parsed
    // from the good document.
    EXPECT_FALSE(Load("<ROOT_ANALYZER>"));
    EXPECT_EQ("xxxxxxxxxx", Present());
    EXPECT_EQ("S1", m_file.GetGlobalConfigInfo()->GetItem("SerialNumber")->GetValue());
}

TEST_F(ConfigurationFixture, SectionsAreFoundInAnyOrderAndOnlyTheFirstCounts)
{
    std::vector<std::string> sections = AllSections();
    std::vector<std::string> reversed(sections.rbegin(), sections.rend());
    // After the reversal the section with "S1" is the last of the ten, with an unknown section in
    // front of them and a second GENERAL_INFO behind. Reading "S1" shows that the item comes from
    // the first section of the right name, neither from OTHER_INFO nor from the later duplicate.
    reversed.insert(reversed.begin(), "<OTHER_INFO>" + Item("SerialNumber", "other") + "</OTHER_INFO>");
    reversed.push_back("<GENERAL_INFO>" + Item("SerialNumber", "S2") + "</GENERAL_INFO>");
    ASSERT_TRUE(Load(Document(reversed)));
    ASSERT_TRUE(m_file.GetXML());
    EXPECT_EQ("xxxxxxxxxx", Present());
    EXPECT_EQ("S1", m_file.GetGlobalConfigInfo()->GetItem("SerialNumber")->GetValue());
    EXPECT_EQ(1, m_file.GetMeasurementEngineConfigInfo()->GetMeasurementSteps()->GetCount());
    // Unknown sections and repeated ones are passed over without a log entry.
    EXPECT_TRUE(m_log.Texts().empty());
}

TEST_F(ConfigurationFixture, SectionThatFailsIsLoggedAndLeftNull)
{
    struct Case
    {
        const char* what;
        int index;  // section replaced in AllSections
        std::string replacement;
        // Expected result of Present, with its dash at the position given by index.
        std::string present;
        std::string text;
    };
    // Taken together, the engine cases show that its section is kept only if the step list has an
    // order with at least one entry and a step after that order. Otherwise the whole engine
    // section is null, including items that were valid in themselves.
    const std::vector<Case> cases = {
        {"missing system monitor", 7, "", "xxxxxxx-xx",
         "SystemConfigurationFile::GetXML Unable to create SystemMonitoringConfigInfo Item"},
        {"missing general", 0, "", "-xxxxxxxxx", "SystemConfigurationFile::GetXML Unable to create GlobalConfigInfo Item"},
        {"engine without step list", 3, EngineSection(""), "xxx-xxxxxx",
         "SystemConfigurationFile::GetXML Unable to create MeasurementEngineConfigInfo Item"},
        {"engine with an empty step order", 3,
         EngineSection("<MEASUREMENT_STEP_LIST><MEASUREMENT_STEP_ORDER/>" + Step("HomePosition") +
                       "</MEASUREMENT_STEP_LIST>"),
         "xxx-xxxxxx", "SystemConfigurationFile::GetXML Unable to create MeasurementEngineConfigInfo Item"},
        {"engine with steps only before the order", 3,
         EngineSection("<MEASUREMENT_STEP_LIST>" + Step("HomePosition") + "<MEASUREMENT_STEP_ORDER>" +
                       Item("1", "HomePosition") + "</MEASUREMENT_STEP_ORDER></MEASUREMENT_STEP_LIST>"),
         "xxx-xxxxxx", "SystemConfigurationFile::GetXML Unable to create MeasurementEngineConfigInfo Item"},
        {"engine without step order", 3,
         EngineSection("<MEASUREMENT_STEP_LIST>" + Step("HomePosition") + "</MEASUREMENT_STEP_LIST>"), "xxx-xxxxxx",
         "SystemConfigurationFile::GetXML Unable to create MeasurementEngineConfigInfo Item"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> sections = AllSections();
        sections[c.index] = c.replacement;
        // Clearing first leaves only this case's messages for the exact comparison at the end of
        // the loop.
        m_log.Clear();
        ASSERT_TRUE(Load(Document(sections))) << c.what;
        // A failed section does not make GetXML fail, so a true result is no promise that every
        // section pointer is set. Callers have to test the pointer they need.
        EXPECT_TRUE(m_file.GetXML()) << c.what;
        EXPECT_EQ(c.present, Present()) << c.what;
        // Comparing with a one-element list also proves that the remaining sections logged
        // nothing.
        EXPECT_EQ(std::vector<std::string>{c.text}, m_log.Texts()) << c.what;
    }
}

TEST_F(ConfigurationFixture, RootOfAnotherNameLoadsNoSection)
{
    ASSERT_TRUE(Load(Document(AllSections(), "ROOT_OTHER")));
    // The load succeeds because the text is well formed; the root name is checked only here, and
    // it is this call that sets the error.
    EXPECT_FALSE(m_file.GetXML());
    EXPECT_EQ("----------", Present());
    EXPECT_EQ("has no ROOT_ANALYZER element (its root is ROOT_OTHER)", m_file.GetError());
    EXPECT_FALSE(SystemConfigurationFile().GetXML()) << "no document";
}

TEST_F(ConfigurationFixture, FirstItemOfANameWinsAndNamelessItemsShareTheEmptyName)
{
    std::vector<std::string> sections = AllSections();
    // Two of these items are refused: the second LoggingLevel and the second item without a name,
    // which explains the two log entries expected below. The item inside OTHER is not refused but
    // ignored, as it is not a direct child of the section.
    sections[2] = "<LOGGING_INFO>" + Item("LoggingLevel", "ERROR_LOG_LEVEL") + "<OTHER>" + Item("Nested", "n") +
                  "</OTHER>" + Item("LoggingLevel", "DEBUG_LOG_LEVEL") +
                  "<INFO_ITEM value=\"first\"/><INFO_ITEM value=\"second\"/></LOGGING_INFO>";
    sections[6] = "<SYSTEM_CONTROL_INFO></SYSTEM_CONTROL_INFO>";
    ASSERT_TRUE(Load(Document(sections)));
    ASSERT_TRUE(m_file.GetXML());
    const LoggingConfigInfo* logging = m_file.GetLoggingConfigInfo();
    EXPECT_EQ("ERROR_LOG_LEVEL", logging->GetItem("LoggingLevel")->GetValue());
    EXPECT_EQ(nullptr, logging->GetItem("Nested")) << "items of other elements are not the section's";
    EXPECT_EQ("first", logging->GetItem("")->GetValue());
    EXPECT_EQ("", logging->GetItem("")->GetType());
    // Item names are case-sensitive.
    EXPECT_EQ(nullptr, logging->GetItem("loggingLevel"));
    EXPECT_EQ(2, m_log.Count("ConfigurationBase::GetXML  Unable to add item"));

    ASSERT_NE(nullptr, m_file.GetSystemControlConfigInfo()) << "an empty section is present";
    // A section that is present may still lack an item, so a non-null section does not spare a
    // reader the null check on GetItem.
    EXPECT_EQ(nullptr, m_file.GetSystemControlConfigInfo()->GetItem("AutoStartDelay"));
}

TEST_F(ConfigurationFixture, StepsAreKeyedByTheirNameAndTheFirstOfANameStays)
{
    std::vector<std::string> sections = AllSections();
    // Both order entries name HomePosition under different numbers, yet only one is kept, so
    // entries are told apart by the step they name and not by their number. Of the four steps, the
    // second HomePosition is dropped, leaving HomePosition, NoLight and the one without a name.
    sections[3] = EngineSection("<MEASUREMENT_STEP_LIST><MEASUREMENT_STEP_ORDER>" + Item("1", "HomePosition") +
                                Item("2", "HomePosition") + "</MEASUREMENT_STEP_ORDER>" + Step("HomePosition", "1") +
                                Step("HomePosition", "2") + Step("NoLight") +
                                "<MEASUREMENT_STEP>" + Item("Duration", "5") + "</MEASUREMENT_STEP>" +
                                "</MEASUREMENT_STEP_LIST>");
    ASSERT_TRUE(Load(Document(sections)));
    ASSERT_TRUE(m_file.GetXML());
    const MeasurementEngineConfigInfo* engine = m_file.GetMeasurementEngineConfigInfo();
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ("3", engine->GetItem("PrimeCycleCount")->GetValue());
    const InfoContainer* steps = engine->GetMeasurementSteps();
    EXPECT_EQ(3, steps->GetCount());
    EXPECT_EQ("1", steps->GetContainer("HomePosition")->GetItem("Duration")->GetValue());
    // A step that the order does not mention is still stored.
    EXPECT_NE(nullptr, steps->GetContainer("NoLight"));
    EXPECT_EQ("5", steps->GetContainer("")->GetItem("Duration")->GetValue()) << "a step without a name";
    EXPECT_EQ(1, engine->GetStepOrder()->GetCount());
    EXPECT_EQ(1, m_log.Count("MeasurementEngineConfigInfo::GetMeasurementStepItems  Unable to add itemContainer"));
    EXPECT_EQ(1, m_log.Count("MeasurementEngineConfigInfo::GetMeasurementStepItems  Unable to add item"));
}

TEST_F(ConfigurationFixture, ParsingAgainReplacesTheSections)
{
    ASSERT_TRUE(Load(Document(AllSections())));
    ASSERT_TRUE(m_file.GetXML());
    // The second parse must find everything again although the first has already moved through the
    // document, and it must not add to the old sections.
    ASSERT_TRUE(m_file.GetXML());
    EXPECT_EQ("xxxxxxxxxx", Present());
    // Only the engine's own PrimeCycleCount is counted; items inside the step list are held
    // elsewhere.
    EXPECT_EQ(1, m_file.GetMeasurementEngineConfigInfo()->GetItems()->GetCount());
    // Clear drops the document as well as the sections, so a new load is needed before parsing
    // again.
    m_file.Clear();
    EXPECT_EQ("----------", Present());
    EXPECT_EQ(nullptr, m_file.GetDocument());
}

// SetXML works on any document with a ROOT_ANALYZER; the sections own no document.
class SetXMLFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Section A holds "x" twice, with "y" between them, to show that a write removes the later
        // duplicate and spares its neighbour. B is empty, so a write there has to add an item.
        ASSERT_TRUE(m_document.SetDoc("<ROOT_ANALYZER><A>" + Item("x", "1") + Item("y", "2") + Item("x", "old") +
                                      "</A><B/></ROOT_ANALYZER>"));
        // The section edits m_document in place, so the document has to outlive it. Declaring the
        // document before the section ensures that.
        m_section.SetDocument(&m_document);
    }

    // The section read afresh from the document's text.
    ConfigurationBase* Reread(const char* name)
    {
        EXPECT_TRUE(m_reread.SetDoc(m_document.GetDoc()));
        // GetXML of a single section expects the position to be inside the root already, so these
        // steps have to come first and in this order.
        m_reread.ResetPos();
        EXPECT_TRUE(m_reread.FindElem("ROOT_ANALYZER"));
        EXPECT_TRUE(m_reread.IntoElem());
        m_read.SetDocument(&m_reread);
        EXPECT_TRUE(m_read.GetXML(name));
        // The same object is returned by every call, so finish with the results for one section
        // before reading another.
        return &m_read;
    }

    int CountItems(const std::string& name)
    {
        int count = 0;
        std::string text = m_document.GetDoc();
        // Counting in the raw text is deliberate: a parsed section keeps only the first item of a
        // name and would hide a leftover duplicate. The closing quote keeps "x" from matching a
        // longer name, and the search covers the whole document, not one section.
        for (size_t at = text.find("name=\"" + name + "\""); at != std::string::npos;
             at = text.find("name=\"" + name + "\"", at + 1))
        {
            ++count;
        }
        return count;
    }

    static ItemInfoElement MakeItem(const char* name, const char* value)
    {
        ItemInfoElement item;
        item.SetName(name);
        item.SetType("uint");
        item.SetValue(value);
        item.SetDescription("desc");
        item.SetUnitOfMeasure("cycles");
        return item;
    }

    LogCapture m_log;
    XMLDocument m_document;
    XMLDocument m_reread;
    ConfigurationBase m_section;
    ConfigurationBase m_read;
};

TEST_F(SetXMLFixture, ReplacesEveryItemOfTheNameAndAddsNewOnes)
{
    ItemInfoElement x = MakeItem("x", "42");
    ASSERT_TRUE(m_section.SetXML("A", &x));
    EXPECT_EQ(1, CountItems("x")) << "an old duplicate would win the next read";
    ItemInfoElement z = MakeItem("z", "7");
    ASSERT_TRUE(m_section.SetXML("B", &z));
    // The first write adds "z" and the second has to replace it, so the count stays at one.
    ASSERT_TRUE(m_section.SetXML("B", &z));
    EXPECT_EQ(1, CountItems("z"));

    const ConfigurationBase* a = Reread("A");
    const ItemInfoElement* read = a->GetItem("x");
    ASSERT_NE(nullptr, read);
    EXPECT_EQ("42", read->GetValue());
    EXPECT_EQ("uint", read->GetType());
    EXPECT_EQ("desc", read->GetDescription());
    EXPECT_EQ("cycles", read->GetUnitOfMeasure());
    EXPECT_EQ("2", a->GetItem("y")->GetValue());
    EXPECT_EQ("7", Reread("B")->GetItem("z")->GetValue());
    EXPECT_TRUE(m_log.Texts().empty());
    // Pins the written form to the character: the attribute order, and the space before the
    // closing slash that the input text does not have.
    EXPECT_NE(std::string::npos, m_document.GetDoc().find(
                                     "<INFO_ITEM name=\"x\" type=\"uint\" value=\"42\" description=\"desc\" "
                                     "unitOfMeasure=\"cycles\" />"));
}

TEST_F(SetXMLFixture, FailuresAreLoggedAndReported)
{
    ItemInfoElement x = MakeItem("x", "42");
    struct Case
    {
        const char* section;
        ItemInfoElement* item;
        const char* text;
    };
    // In order: no section name, no item, and a valid name that the document does not contain.
    const std::vector<Case> cases = {
        {"", &x, "ConfigurationBase::SetXML  Invalid input arguments"},
        {"A", nullptr, "ConfigurationBase::SetXML  Invalid input arguments"},
        {"C", &x, "ConfigurationBase::SetXML  Unable to find element \"C\""},
    };
    const std::string before = m_document.GetDoc();
    for (const auto& c : cases)
    {
        m_log.Clear();
        EXPECT_FALSE(m_section.SetXML(c.section, c.item)) << c.text;
        EXPECT_EQ(std::vector<std::string>{c.text}, m_log.Texts());
        // A refused write leaves the document as it was, with no partial edit.
        EXPECT_EQ(before, m_document.GetDoc());
    }

    XMLDocument other;
    ASSERT_TRUE(other.SetDoc("<ROOT_OTHER><A/></ROOT_OTHER>"));
    m_section.SetDocument(&other);
    m_log.Clear();
    EXPECT_FALSE(m_section.SetXML("A", &x));
    // The message names the root and not "A", which shows that the root is looked for before the
    // section.
    EXPECT_EQ(std::vector<std::string>{"ConfigurationBase::SetXML  Unable to find element \"ROOT_ANALYZER\""},
              m_log.Texts());

    m_section.SetDocument(nullptr);
    EXPECT_FALSE(m_section.SetXML("A", &x));

    MeasurementEngineConfigInfo engine;
    // Removes whatever the call without a document may have logged, so that the engine's message
    // can be compared alone.
    m_log.Clear();
    // This engine was never given a document. The refusal is logged under the engine's own class
    // name, so the class does not simply pass the call on to the base.
    EXPECT_FALSE(engine.SetXML("A", &x));
    EXPECT_EQ(std::vector<std::string>{"MeasurementEngineConfigInfo::SetXML  Invalid input arguments"}, m_log.Texts());
}

TEST(UserConfigurationFile, ReadsItsOneSection)
{
    TempRoot root;
    const std::string path = root / "user.conf.xml";
    TempRoot::WriteText(path, "<ROOT_USER><USER_CONFIG_INFO>" + Item("Language", "en") +
                                  "</USER_CONFIG_INFO></ROOT_USER>");
    UserConfigurationFile file;
    ASSERT_TRUE(file.LoadFile(path));
    ASSERT_TRUE(file.GetXML());
    EXPECT_EQ("en", file.GetUserConfigInfo()->GetItem("Language")->GetValue());
    // SetXML reports false here even though the file is loaded and its section parsed, so a caller
    // cannot take it as a way to store user settings.
    EXPECT_FALSE(file.SetXML());

    TempRoot::WriteText(path, "<ROOT_ANALYZER/>");
    // A fresh object is used so that the section parsed above cannot affect the result. The new
    // text loads because it is well formed, and parsing then fails on the root name.
    UserConfigurationFile other;
    ASSERT_TRUE(other.LoadFile(path));
    EXPECT_FALSE(other.GetXML());
}
}  // namespace
