#include <gtest/gtest.h>

#include "Drivers/StepperDriverBase.h"
#include "support/SimulatedRoot.h"

namespace
{
// cycletool's build of the shared drivers turns the pump the other way.
TEST(CycleToolVariant, DirectionLineIsDrivenHigh)
{
    SimulatedRoot root;
    StepperDriverBase pump(1);
    pump.Init(0, 2, 0, 3);
    EXPECT_TRUE(pump.IsValid());
    EXPECT_EQ(1, StepperDriverBase::InitialDirectionLevel());
    EXPECT_EQ(1, root.Model().PinLevel(3));
}
}  // namespace
