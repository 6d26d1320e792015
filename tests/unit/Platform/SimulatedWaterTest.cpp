/*
 * Checks how much light the simulated water sample lets through, given the knobs and the cell
 * constant in the analyzer's configuration file. Each test writes a configuration and knobs into a
 * fresh root, then asks the InstrumentModel for the transmittance. With chlorine set and a usable
 * constant, the result is 10^(-chlorine / constant).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Platform/Simulation/OpticsModel.h"
#include "support/SimulatedRoot.h"
#include "support/TempRoot.h"

namespace
{
// Builds the smallest configuration used here. The value is inserted as it stands, so a case can
// pass text that is not a number.
std::string ConfigurationWithCellConstant(const std::string& value)
{
    return "<?xml version=\"1.0\"?>\n<ROOT_ANALYZER>\n  <MEASUREMENT_ENGINE_INFO>\n"
           "    <INFO_ITEM name=\"ColorimeterCellConstant\" type=\"float\" value=\"" +
           value + "\" />\n  </MEASUREMENT_ENGINE_INFO>\n</ROOT_ANALYZER>\n";
}

int NotesAboutTheConstant(InstrumentModel& model)
{
    int count = 0;
    for (const std::string& event : model.JournalEvents())
    {
        count += event.find("no usable ColorimeterCellConstant") != std::string::npos ? 1 : 0;
    }
    return count;
}

// For chlorine 1.2 and constant 1714.818182 the exponent is about -0.0007, which gives about
// 0.9984. A transmittance knob overrides the chlorine. If chlorine is set but the constant is
// missing, not numeric or 0, which could not be divided by, the default of 0.5 applies and the
// journal gets one note.
TEST(SimulatedWater, TheSampleTransmittanceFollowsTheKnobsAndTheConfiguredCellConstant)
{
    struct Case
    {
        const char* name;
        const char* knobs;
        const char* constant;  // nullptr: no configuration file
        double transmittance;
        int notes;             // journal notes that the constant is missing
    };
    const Case cases[] = {
        {"no knob", "", "1714.818182", 0.5, 0},
        {"transmittance", "sample_transmittance = 0.8\n", "1714.818182", 0.8, 0},
        {"chlorine through the constant", "sample_chlorine = 1.2\n", "1714.818182", std::pow(10.0, -1.2 / 1714.818182),
         0},
        {"no chlorine, clear water", "sample_chlorine = 0\n", "1714.818182", 1.0, 0},
        {"the transmittance wins", "sample_chlorine = 1.2\nsample_transmittance = 0.25\n", "1714.818182", 0.25, 0},
        {"no configuration", "sample_chlorine = 1.2\n", nullptr, 0.5, 1},
        {"a constant that is no number", "sample_chlorine = 1.2\n", "abc", 0.5, 1},
        {"a constant of 0", "sample_chlorine = 1.2\n", "0", 0.5, 1},
    };
    for (const Case& c : cases)
    {
        // A new root for each case keeps the configuration and the notes of one case out of the
        // count of the next.
        SimulatedRoot root;
        if (c.constant != nullptr)
        {
            TempRoot::WriteText(root / OpticsModel::kConfigurationPath, ConfigurationWithCellConstant(c.constant));
        }
        root.WriteKnobs(c.knobs);
        EXPECT_NEAR(c.transmittance, root.Model().SampleTransmittance(), 1e-12) << c.name;
        // Asked again, the same answer and no second note.
        EXPECT_NEAR(c.transmittance, root.Model().SampleTransmittance(), 1e-12) << c.name;
        EXPECT_EQ(c.notes, NotesAboutTheConstant(root.Model())) << c.name;
    }
}

TEST(SimulatedWater, ChangedWaterAndAChangedConstantShowAtTheNextReading)
{
    SimulatedRoot root;
    const std::string configuration = root / OpticsModel::kConfigurationPath;
    TempRoot::WriteText(configuration, ConfigurationWithCellConstant("1714.818182"));
    root.WriteKnobs("sample_chlorine = 1.2\n");
    EXPECT_NEAR(std::pow(10.0, -1.2 / 1714.818182), root.Model().SampleTransmittance(), 1e-12);

    root.WriteKnobs("sample_chlorine = 4.5\n");
    EXPECT_NEAR(std::pow(10.0, -4.5 / 1714.818182), root.Model().SampleTransmittance(), 1e-12);

    // The configuration rewritten at once with another constant of the same length.
    TempRoot::WriteText(configuration, ConfigurationWithCellConstant("1.714818182"));
    // The smaller constant makes the change unmistakable: 4.5 / 1.714818182 is about 2.624, so the
    // transmittance falls from about 0.994 to about 0.0024. A constant kept from the earlier
    // readings would fail here.
    EXPECT_NEAR(std::pow(10.0, -4.5 / 1.714818182), root.Model().SampleTransmittance(), 1e-12);
}
}  // namespace
