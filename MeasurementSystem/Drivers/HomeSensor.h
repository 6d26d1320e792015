#ifndef DRIVERS_HOMESENSOR_H
#define DRIVERS_HOMESENSOR_H

#include "Drivers/GPIO.h"

// The reagent pump's home-position input, PB18: 0 at the stop position, 1 elsewhere; interrupts on
// both edges.
class HomeSensor : public GPIO
{
public:
    HomeSensor();

    bool IsActive();
    bool IsStopPosition();
    // Wait for the next edge (time-out clamped to 1000..60000 ms) and tell the level after it.
    bool WaitActive(int timeoutMs);
    bool WaitStopPosition(int timeoutMs);
};

#endif
