#ifndef CYCLETOOL_CONSOLE_H
#define CYCLETOOL_CONSOLE_H

#include <string>

// The program's standard output. The main thread and the device threads print at the same time (a
// step's thread count while the valve thread reports), so every line goes out whole: built first, then
// written and flushed in one call under one lock.
void ConsoleLine(const std::string& text);

// Several lines at once, kept together the same way; text carries its own line ends.
void ConsoleText(const std::string& text);

// One line on standard error, written and flushed in one call.
void ErrorLine(const std::string& text);

#endif
