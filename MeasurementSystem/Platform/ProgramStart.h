#ifndef PLATFORM_PROGRAMSTART_H
#define PLATFORM_PROGRAMSTART_H

#include <string>

// The start that both programs share. "--version" alone prints version and a newline; anything but no
// argument or a lone "&" ends the program at once; otherwise SIGCHLD and the termination signals get
// their default action, unblocked, whatever the launcher left, the process-wide platform is installed
// (before any thread starts) and the program runs. Native builds run on the simulated instrument under
// $SIMULATION_ROOT, its sound tools first on PATH, and without it print one line on stderr naming
// program and end with 2.
// True when the program is to run; otherwise exitCode is its exit status.
bool StartProgram(int argc, char* argv[], const char* program, const std::string& version, int& exitCode);

#endif
