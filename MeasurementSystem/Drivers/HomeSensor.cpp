/*
 * Tells the pump's position from the level of one input line, either at once or after the next
 * edge.
 */
#include "Drivers/HomeSensor.h"

#include "Platform/BoardWiring.h"

namespace
{
const int kShortestWaitMs = 1000;
const int kLongestWaitMs = 60000;

int Clamped(int timeoutMs)
{
    // A negative time-out becomes 1000 ms, so it never reaches WaitForEdge, where it would mean no
    // limit.
    return timeoutMs < kShortestWaitMs ? kShortestWaitMs : (timeoutMs > kLongestWaitMs ? kLongestWaitMs : timeoutMs);
}
}  // namespace

HomeSensor::HomeSensor() : GPIO(Board::kHomeSensor.port, Board::kHomeSensor.pin)
{
    // As the plain input the base constructor sets up, WaitForEdge would return the level without
    // waiting.
    Configure(kInterruptInput, kBothEdges);
}

bool HomeSensor::IsActive()
{
    return GetValue() == kHigh;
}

bool HomeSensor::IsStopPosition()
{
    return GetValue() == kLow;
}

bool HomeSensor::WaitActive(int timeoutMs)
{
    return WaitForEdge(Clamped(timeoutMs)) == kHigh;
}

bool HomeSensor::WaitStopPosition(int timeoutMs)
{
    return WaitForEdge(Clamped(timeoutMs)) == kLow;
}
