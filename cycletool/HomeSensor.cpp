/*
 * Configures the line as an input, sets its edges only if that worked, and turns levels into
 * yes-or-no answers.
 */
#include "cycletool/HomeSensor.h"

#include "cycletool/Trace.h"

HomeSensor::HomeSensor(int port, int pin) : GPIO(port, pin)
{
    if (SetDirection(kInterruptInput))
    {
        SetEdge(kBothEdges);
    }
}

bool HomeSensor::IsStopPosition()
{
    Trace("HomeSensor.cpp", "IsStopPosition", __LINE__);
    return GetValue() == kLow;
}

bool HomeSensor::IsActive()
{
    return GetValue() == kHigh;
}
