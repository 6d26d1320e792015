#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Frameworks/Configuration/InfoContainer.h"
#include "Frameworks/Configuration/StepDefinition.h"
#include "Frameworks/Configuration/StepNames.h"
#include "support/LogCapture.h"

namespace
{
using Settings = std::map<std::string, std::string>;

Settings CompleteStep(const std::string& name)
{
    return {{"Step", name},          {"Duration", "1000"},       {"LED On", "false"},
            {"Stirring On", "false"}, {"Sample Valve On", "false"}, {"ADC Monitor On", "false"},
            {"Find Start Position", "false"}, {"Motor Angle", "0"}, {"Motor Speed", "0"}};
}

ItemInfoContainer* MakeItems(const Settings& settings)
{
    auto* items = new ItemInfoContainer;
    for (const auto& setting : settings)
    {
        auto* item = new ItemInfoElement;
        item->SetName(setting.first);
        item->SetValue(setting.second);
        items->AddItem(item);
    }
    return items;
}

TEST(MeasurementStep, ReadsEverySettingWithItsConversion)
{
    Settings settings = CompleteStep("LEDAdjustment");
    settings["Duration"] = "2500";
    settings["LED On"] = " Yes ";
    settings["Stirring On"] = "TRUE";
    settings["Sample Valve On"] = "1";
    settings["ADC Monitor On"] = "on";
    settings["Find Start Position"] = "enabled";
    settings["Motor Angle"] = "90.5";
    settings["Motor Speed"] = "0x10";
    ItemInfoContainer* items = MakeItems(settings);
    MeasurementStep step;
    ASSERT_TRUE(step.ReadItems(items));
    EXPECT_EQ(kLEDAdjustmentStepIndex, step.GetStepIndex());
    EXPECT_EQ(2500, step.GetDuration());
    EXPECT_TRUE(step.GetLEDOn());
    EXPECT_TRUE(step.GetStirringOn());
    EXPECT_TRUE(step.GetSampleValveOn());
    EXPECT_TRUE(step.GetADCMonitorOn());
    EXPECT_FALSE(step.GetFindStartPosition());
    EXPECT_FLOAT_EQ(90.5F, step.GetMotorAngle());
    EXPECT_EQ(16U, step.GetMotorSpeed());
    EXPECT_EQ(" Yes ", items->GetItem("LED On")->GetValue()) << "the item keeps its text";

    MeasurementStep copy;
    copy = step;
    EXPECT_EQ(step.GetMotorSpeed(), copy.GetMotorSpeed());
    EXPECT_EQ(step.GetStepIndex(), copy.GetStepIndex());
    delete items;
}

TEST(MeasurementStep, StepNamesMatchExactly)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"HomePosition", 0}, {"SanityCheck", 18}, {"ledadjustment", -1}, {" LEDAdjustment", -1}, {"", -1},
    };
    for (const auto& c : cases)
    {
        ItemInfoContainer* items = MakeItems(CompleteStep(c.first));
        MeasurementStep step;
        EXPECT_TRUE(step.ReadItems(items));
        EXPECT_EQ(c.second, step.GetStepIndex()) << "'" << c.first << "'";
        delete items;
    }
}

TEST(MeasurementStep, MissingItemIsLoggedAndFailsTheRead)
{
    LogCapture log;
    Settings settings = CompleteStep("Mixing");
    settings.erase("Motor Speed");
    settings["Motor Angle"] = "45";
    ItemInfoContainer* items = MakeItems(settings);
    MeasurementStep step;
    step.SetMotorSpeed(7);
    EXPECT_FALSE(step.ReadItems(items));
    EXPECT_EQ(7U, step.GetMotorSpeed());
    EXPECT_FLOAT_EQ(45.0F, step.GetMotorAngle());
    const auto entries = log.Entries();
    ASSERT_EQ(1U, entries.size());
    EXPECT_EQ("MeasurementStep::ReadItems Missing configuration item \"Motor Speed\" in MEASUREMENT_STEP \"Mixing\"",
              entries[0].text);
    EXPECT_EQ(Controller::MeasurementEngine, entries[0].controller);
    EXPECT_FALSE(step.ReadItems(nullptr));
    delete items;
}

// The definitions of all 19 steps, keyed by step name as the configuration files them, with changes.
std::map<std::string, Settings> AllSteps()
{
    std::map<std::string, Settings> steps;
    for (const StdString& name : StepNames)
    {
        steps[name] = CompleteStep(name);
    }
    return steps;
}

void Fill(InfoContainer& definitions, const std::map<std::string, Settings>& steps)
{
    for (const auto& step : steps)
    {
        ASSERT_TRUE(definitions.AddContainer(MakeItems(step.second), step.first));
    }
}

TEST(StepDefinition, BuildsAllStepsByIndex)
{
    std::map<std::string, Settings> all = AllSteps();
    all["Mixing"]["Duration"] = "5000";
    InfoContainer definitions;
    Fill(definitions, all);
    LogCapture log;
    StepDefinition steps;
    ASSERT_TRUE(steps.Build(&definitions));
    EXPECT_TRUE(log.Texts().empty());
    EXPECT_EQ(kMeasurementStepCount, steps.GetCount());
    for (int index = 0; index < kMeasurementStepCount; ++index)
    {
        ASSERT_NE(nullptr, steps.GetStep(index));
        EXPECT_EQ(index, steps.GetStep(index)->GetStepIndex());
    }
    EXPECT_EQ(5000, steps.GetStep(14)->GetDuration());
    EXPECT_EQ(nullptr, steps.GetStep(-1));
    EXPECT_EQ(nullptr, steps.GetStep(kMeasurementStepCount));

    // A copy owns records of its own; building again replaces the table.
    StepDefinition copy(steps);
    EXPECT_NE(steps.GetStep(0), copy.GetStep(0));
    EXPECT_EQ(kMeasurementStepCount, copy.GetCount());
    InfoContainer none;
    EXPECT_FALSE(steps.Build(&none));
    EXPECT_EQ(0, steps.GetCount());
    EXPECT_FALSE(steps.Build(nullptr));
    steps = copy;
    EXPECT_EQ(5000, steps.GetStep(14)->GetDuration());
    EXPECT_EQ(5000, copy.GetStep(14)->GetDuration());
}

// A cycle stopped half way by a step nobody defined helps no one: every missing or unusable step is named
// and the whole table is refused, so the cycle never starts.
TEST(StepDefinition, EveryMissingOrUnusableStepIsNamedAndTheTableRefused)
{
    using Edit = void (*)(std::map<std::string, Settings>&);
    const struct
    {
        const char* name;
        Edit edit;
        bool built;
        std::vector<std::string> texts;
    } cases[] = {
        {"step misspelled",
         [](std::map<std::string, Settings>& steps) {
             steps.erase("SettlingTime");
             steps["Settlingtime"] = CompleteStep("Settlingtime");
         },
         false,
         {"StepDefinition::Build  Step 5 \"SettlingTime\" has no MEASUREMENT_STEP in \"/c.xml\"; MEASUREMENT_STEP "
          "names that match no step: \"Settlingtime\""}},
        {"two steps missing",
         [](std::map<std::string, Settings>& steps) {
             steps.erase("HomePosition");
             steps.erase("SanityCheck");
         },
         false,
         {"StepDefinition::Build  Step 0 \"HomePosition\" has no MEASUREMENT_STEP in \"/c.xml\"",
          "StepDefinition::Build  Step 18 \"SanityCheck\" has no MEASUREMENT_STEP in \"/c.xml\""}},
        {"a step without a key", [](std::map<std::string, Settings>& steps) { steps["Light"].erase("Duration"); },
         false,
         {"MeasurementStep::ReadItems Missing configuration item \"Duration\" in MEASUREMENT_STEP \"Light\" of "
          "\"/c.xml\""}},
        {"a duration of 25 days",
         [](std::map<std::string, Settings>& steps) { steps["Mixing"]["Duration"] = "99999999999"; }, false,
         {"MeasurementStep::ReadItems Invalid configuration item \"Duration\" in MEASUREMENT_STEP \"Mixing\" of "
          "\"/c.xml\": 99999999999 is outside 0 to 3600000"}},
        {"an extra definition",
         [](std::map<std::string, Settings>& steps) { steps["Rinse"] = CompleteStep("Rinse"); }, true,
         {"StepDefinition::Build  MEASUREMENT_STEP \"Rinse\" matches no step and is not used in \"/c.xml\""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::map<std::string, Settings> all = AllSteps();
        c.edit(all);
        InfoContainer definitions;
        Fill(definitions, all);
        LogCapture log;
        StepDefinition steps;
        EXPECT_EQ(c.built, steps.Build(&definitions, "/c.xml"));
        EXPECT_EQ(c.built ? kMeasurementStepCount : 0, steps.GetCount());
        EXPECT_EQ(c.texts, log.Texts());
    }
}

TEST(StepNames, TablesCoverEveryIndexAndNothingElse)
{
    EXPECT_EQ("HomePosition", GetStepName(0));
    EXPECT_EQ("Sanity Check", GetStepDescription(kMeasurementStepCount - 1));
    EXPECT_EQ("Verify Flag (Home Poisition)", GetStepDescription(0));
    EXPECT_EQ("", GetStepName(-1));
    EXPECT_EQ("", GetStepDescription(kMeasurementStepCount));
}
}  // namespace
