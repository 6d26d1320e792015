/*
 * Steps through the state table with Next and compares each state's settings with sets of step
 * numbers, then checks the description texts and a default entry. The table keeps its own
 * position, so each check depends on how many times Next has run before it.
 */
#include <gtest/gtest.h>

#include <set>

#include "cycletool/StateTable.h"

namespace
{
TEST(StateTable, SeventeenStatesInOrderThenAgain)
{
    StateTable table;
    ASSERT_EQ(17u, table.Count());
    EXPECT_EQ(1, table.GetStep());
    EXPECT_EQ("Verify Flag (Home Poisition)", table.GetDescription());

    // Which states do what, in the words of the table's summary.
    const std::set<int> zeroMs = {8, 9, 16, 17};
    const std::set<int> led = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::set<int> stir = {3, 5, 10, 13};
    const std::set<int> srdv = {4, 5, 10, 11, 12, 13};
    const std::set<int> valve = {3, 4, 5};
    // The second pass shows that Next wraps from state 17 to state 1 and that the settings are
    // unchanged when the table comes round again.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int step = 1; step <= 17; ++step)
        {
            SCOPED_TRACE(step);
            ASSERT_EQ(step, table.GetStep());
            EXPECT_EQ(zeroMs.count(step) ? 0u : 1000u, table.GetDuration());
            EXPECT_EQ(led.count(step) == 1, table.GetLEDOn());
            EXPECT_EQ(stir.count(step) == 1, table.GetStirringOn());
            EXPECT_EQ(srdv.count(step) == 1, table.GetSRDV());
            EXPECT_EQ(step != 17, table.GetADCMonitorOn());
            EXPECT_EQ(valve.count(step) == 1, table.GetSampleValveOn());
            // State 11 is the only one that moves the motor: it finds the start position, then
            // turns 360 degrees at 200 degrees per second.
            EXPECT_EQ(step == 11, table.GetFindStartPosition());
            EXPECT_EQ(step == 11 ? 200u : 0u, table.GetMotorSpeed());
            EXPECT_EQ(step == 11 ? 360.0f : 0.0f, table.GetMotorAngle());
            table.Next();
        }
    }

    // Two full passes end on state 1, so 16 more steps reach 17, the last state.
    for (int n = 0; n < 16; ++n)
    {
        table.Next();
    }
    EXPECT_EQ(table.Count(), table.GetStep());
    EXPECT_EQ("Sanity Check", table.GetDescription());
}

TEST(StateTable, DescriptionsAreTheMeasuringStatesExactTexts)
{
    StateTable table;
    std::vector<std::string> descriptions;
    for (size_t n = 0; n < table.Count(); ++n, table.Next())
    {
        // Indexes start at 0 and steps at 1, so descriptions[10] is the text of state 11.
        descriptions.push_back(table.GetDescription());
    }
    EXPECT_EQ("Dark Count Measurement", descriptions[1]);
    EXPECT_EQ("Reference Optical Measurement", descriptions[6]);
    EXPECT_EQ("Reagent Addition", descriptions[10]);
    EXPECT_EQ("Reacted Sample Optical Measurement", descriptions[14]);
    // The set drops duplicates, so a size of 17 means that no two states share a text.
    EXPECT_EQ(17u, std::set<std::string>(descriptions.begin(), descriptions.end()).size());
}

TEST(StateTable, DefaultEntry)
{
    const StateEntry entry;
    EXPECT_EQ(1, entry.m_stepNumber);
    EXPECT_EQ(0u, entry.m_durationMs);
    EXPECT_FALSE(entry.m_ledOn || entry.m_stirringOn || entry.m_srdvOn || entry.m_adcMonitorOn ||
                 entry.m_findStartPosition || entry.m_sampleValveOn);
    EXPECT_EQ(0.0f, entry.m_motorAngle);
    EXPECT_EQ(0u, entry.m_motorSpeed);
    EXPECT_TRUE(entry.m_description.empty());
}
}  // namespace
