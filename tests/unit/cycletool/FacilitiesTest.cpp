/*
 * Checks the printed output and the lamp levels of the cycle tool's helpers against fixed expected
 * values. The printing functions write to standard output, so a StreamCapture is set up before the
 * call and its text compared afterwards, whole or split into lines; the lamp levels are read
 * directly as arrays.
 */
#include <gtest/gtest.h>

#include <set>

#include "cycletool/CycleTool.h"
#include "cycletool/RemoteIndicator.h"
#include "cycletool/StateTable.h"
#include "cycletool/TextLines.h"
#include "support/StreamCapture.h"

namespace
{
TEST(CycleToolFacilities, StateTablePrintout)
{
    StreamCapture out(STDOUT_FILENO);
    printStateTable();
    const std::vector<std::string> lines = Lines(out.Text());

    // Four heading lines, then 17 states in two rounds, 34 blocks of 10 lines each: 344 lines.
    // Asserted, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(4u + 34u * 10u, lines.size());
    EXPECT_EQ("Number of states: 17", lines[0]);
    EXPECT_EQ("Maximum Number of States Possible:  " + std::to_string(StateTable().MaxSize()), lines[1]);
    const std::vector<std::string> first = {"Description:        Verify Flag (Home Poisition)",
                                            "Step:               1",
                                            "MotorAngle:         0",
                                            "Duration:           1000",
                                            "LED Status:         0",
                                            "Stirring Status:    0",
                                            "SRVD Status:        0",
                                            "ADC Monitor Status: 1",
                                            "",
                                            ""};
    EXPECT_EQ(first, std::vector<std::string>(lines.begin() + 4, lines.begin() + 14));
    // State 11 of both rounds.
    for (size_t block : {10u, 27u})
    {
        // Blocks count from 0, so state 11 is block 10, at index 104, and again 17 blocks later,
        // at index 274.
        const size_t at = 4 + block * 10;
        EXPECT_EQ("Description:        Reagent Addition", lines[at]);
        EXPECT_EQ("Step:               11", lines[at + 1]);
        EXPECT_EQ("MotorAngle:         360", lines[at + 2]);
    }
    EXPECT_EQ("Description:        Sanity Check", lines[4 + 33 * 10]);
}

TEST(CycleToolFacilities, CalculatorChecks)
{
    StreamCapture out(STDOUT_FILENO);
    testAbsorbance();
    testChlorineConcentration();
    EXPECT_EQ("Absorbance Value(1):  0.107906\n"
              "Absorbance Value(2):  0.5688\n"
              "Chlorine Value(1):  185.04\n"
              "Chlorine Value(2):  975.389\n",
              out.Text());
}

TEST(CycleToolFacilities, LampColourCodes)
{
    const struct
    {
        int code;
        std::vector<int> levels;
    } cases[] = {
        {0, {1, 1, 1, 1, 1, 1}}, {1, {0, 1, 0, 1, 0, 0}}, {8, {0, 0, 0, 0, 1, 1}}, {9, {0, 0, 0, 0, 0, 0}},
        {10, {0, 0, 0, 0, 0, 1}}, {11, {0, 0, 0, 0, 0, 0}}, {42, {0, 0, 0, 0, 0, 0}}, {-1, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // Levels gives a bare pointer, so kLines sets how many values are compared; codes such as
        // 42 and -1 must still yield that many zeros.
        const int* levels = RemoteIndicator::Levels(c.code);
        EXPECT_EQ(c.levels, std::vector<int>(levels, levels + RemoteIndicator::kLines)) << c.code;
    }
    // Codes 0-8 light two LEDs each but for 0; no two codes light the same pair.
    std::set<std::vector<int>> pairs;
    for (int code = 1; code <= 8; ++code)
    {
        const int* levels = RemoteIndicator::Levels(code);
        std::vector<int> lit(levels, levels + RemoteIndicator::kLines);
        EXPECT_EQ(2, lit[0] + lit[1] + lit[2] + lit[3] + lit[4] + lit[5]) << code;
        pairs.insert(lit);
    }
    // A set drops duplicates, so two codes with the same pair would leave fewer than 8.
    EXPECT_EQ(8u, pairs.size());
}
}  // namespace
