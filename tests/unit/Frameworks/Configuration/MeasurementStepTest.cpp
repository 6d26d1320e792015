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
    EXPECT_EQ("MeasurementStep::ReadItems Missing configuration item \"Motor Speed\" in section \"MEASUREMENT_STEP "
              "Mixing\"",
              entries[0].text);
    EXPECT_EQ(Controller::MeasurementEngine, entries[0].controller);
    EXPECT_FALSE(step.ReadItems(nullptr));
    delete items;
}

class StepDefinitionFixture : public ::testing::Test
{
protected:
    void Add(const std::string& key, const Settings& settings)
    {
        ASSERT_TRUE(m_definitions.AddContainer(MakeItems(settings), key));
    }

    LogCapture m_log;
    InfoContainer m_definitions;
};

TEST_F(StepDefinitionFixture, BuildsTheNamedStepsByIndex)
{
    Add("HomePosition", CompleteStep("HomePosition"));
    Settings mixing = CompleteStep("Mixing");
    mixing["Duration"] = "5000";
    Add("Mixing", mixing);
    // Filed under a name the cycle never asks for.
    Add("ledadjustment", CompleteStep("ledadjustment"));
    Add("Unknown", CompleteStep("Unknown"));
    // Incomplete: left out rather than run with made-up settings.
    Settings light = CompleteStep("Light");
    light.erase("Duration");
    Add("Light", light);

    StepDefinition steps;
    ASSERT_TRUE(steps.Build(&m_definitions));
    EXPECT_EQ(2, steps.GetCount());
    ASSERT_NE(nullptr, steps.GetStep(0));
    EXPECT_EQ(0, steps.GetStep(0)->GetStepIndex());
    ASSERT_NE(nullptr, steps.GetStep(14));
    EXPECT_EQ(5000, steps.GetStep(14)->GetDuration());
    EXPECT_EQ(nullptr, steps.GetStep(kLEDAdjustmentStepIndex));
    EXPECT_EQ(nullptr, steps.GetStep(13));
    EXPECT_EQ(nullptr, steps.GetStep(-1));
    EXPECT_EQ(nullptr, steps.GetStep(19));
    EXPECT_EQ(1, m_log.CountContaining("\"Duration\" in section \"MEASUREMENT_STEP Light\""));

    // A copy owns records of its own; building again replaces the table.
    StepDefinition copy(steps);
    EXPECT_NE(steps.GetStep(0), copy.GetStep(0));
    EXPECT_EQ(2, copy.GetCount());
    InfoContainer none;
    EXPECT_FALSE(steps.Build(&none));
    EXPECT_EQ(0, steps.GetCount());
    EXPECT_FALSE(steps.Build(nullptr));
    steps = copy;
    EXPECT_EQ(5000, steps.GetStep(14)->GetDuration());
    EXPECT_EQ(5000, copy.GetStep(14)->GetDuration());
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
