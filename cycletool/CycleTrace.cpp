/*
 * Puts a common prefix and number before three kinds of message and prints them through
 * ConsoleLine.
 */
#include "cycletool/CycleTrace.h"

#include "cycletool/Console.h"

namespace
{
void CycleTraceLine(int number, const std::string& what)
{
    ConsoleLine("MeasurementCycle, " + std::to_string(number) + ", " + what);
}
}  // namespace

void CycleTraceResult(int number, bool success)
{
    // Number 12 with true prints "MeasurementCycle, 12, success: 1".
    CycleTraceLine(number, std::string("success: ") + (success ? "1" : "0"));
}

void CycleTraceMissingDevice(int number)
{
    CycleTraceLine(number, "NULL Pointer ERROR!");
}

void CycleTraceElements(int number, size_t count)
{
    CycleTraceLine(number, "Elements: " + std::to_string(count));
}
