#include <gtest/gtest.h>

#include "Drivers/StepperDriverBase.h"
#include "Platform/Simulation/SimulatedPlatform.h"
#include "support/TempRoot.h"

namespace
{
// cycletool's build of the shared drivers turns the pump the other way.
TEST(CycleToolVariant, DirectionLineIsDrivenHigh)
{
    TempRoot root;
    SimulatedPlatform sim(root.Path());
    Platform::Install(&sim);
    {
        StepperDriverBase pump(1);
        pump.Init(0, 2, 0, 3);
        EXPECT_TRUE(pump.IsValid());
        EXPECT_EQ(1, StepperDriverBase::InitialDirectionLevel());
        EXPECT_EQ(1, sim.Instrument().PinLevel(3));
    }
    Platform::Install(nullptr);
}
}  // namespace
