#ifndef CYCLETOOL_TRACE_H
#define CYCLETOOL_TRACE_H

// The trace hook at the program's decision points (source, operation, line number). It records nothing
// in this build; the calls mark where a debugging build looks.
void Trace(const char* source, const char* operation, int line);

#endif
