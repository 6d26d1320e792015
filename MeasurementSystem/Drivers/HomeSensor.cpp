#include "Drivers/HomeSensor.h"

namespace
{
const int kShortestWaitMs = 1000;
const int kLongestWaitMs = 60000;

int Clamped(int timeoutMs)
{
    return timeoutMs < kShortestWaitMs ? kShortestWaitMs : (timeoutMs > kLongestWaitMs ? kLongestWaitMs : timeoutMs);
}
}  // namespace

HomeSensor::HomeSensor() : GPIO(1, 18)
{
    Configure(2, 3);
}

bool HomeSensor::IsActive()
{
    return GetValue() == 1;
}

bool HomeSensor::IsStopPosition()
{
    return GetValue() == 0;
}

bool HomeSensor::WaitActive(int timeoutMs)
{
    return WaitForEdge(Clamped(timeoutMs)) == 1;
}

bool HomeSensor::WaitStopPosition(int timeoutMs)
{
    return WaitForEdge(Clamped(timeoutMs)) == 0;
}
