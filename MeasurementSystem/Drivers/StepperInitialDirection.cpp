// The one piece of the shared drivers that differs between the two programs: each program's core
// compiles it with its own level.
#include "Drivers/StepperDriverBase.h"

#ifndef STEPPER_INITIAL_DIRECTION_LEVEL
#error "STEPPER_INITIAL_DIRECTION_LEVEL must be set by the build (0 analyzer, 1 cycletool)"
#endif

int StepperDriverBase::InitialDirectionLevel()
{
    return STEPPER_INITIAL_DIRECTION_LEVEL;
}
