#ifndef CYCLETOOL_HOMESENSOR_H
#define CYCLETOOL_HOMESENSOR_H

#include "Drivers/GPIO.h"

// The reagent pump's home-position input on the caller's line: 0 at the stop position, 1 elsewhere.
// No timed waits; homing polls it. A line that is not exported is neither.
class HomeSensor : public GPIO
{
public:
    // An input with interrupts on both edges.
    HomeSensor(int port, int pin);

    bool IsStopPosition();
    bool IsActive();
};

#endif
