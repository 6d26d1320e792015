#ifndef CYCLETOOL_CYCLETRACE_H
#define CYCLETOOL_CYCLETRACE_H

#include <string>

// The measurement cycle's trace lines on the console: "MeasurementCycle, <number>, <what>".
void CycleTraceResult(int number, bool success);
void CycleTraceMissingDevice(int number);
void CycleTraceElements(int number, size_t count);

#endif
