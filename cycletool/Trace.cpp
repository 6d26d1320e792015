#include "cycletool/Trace.h"

void Trace(const char* /*source*/, const char* /*operation*/, int /*line*/)
{
}
