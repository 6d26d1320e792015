#include "cycletool/HomeSensor.h"

#include "cycletool/Trace.h"

HomeSensor::HomeSensor(int port, int pin) : GPIO(port, pin)
{
    if (SetDirection(2))
    {
        SetEdge(3);
    }
}

bool HomeSensor::IsStopPosition()
{
    Trace("HomeSensor.cpp", "IsStopPosition", __LINE__);
    return GetValue() == 0;
}

bool HomeSensor::IsActive()
{
    return GetValue() == 1;
}
