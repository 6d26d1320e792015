#ifndef PLATFORM_PROGRAMSTART_H
#define PLATFORM_PROGRAMSTART_H

#include <chrono>
#include <string>

// The start that both programs share. "--version" alone prints version and a newline; anything but no
// argument or a lone "&" ends the program at once; otherwise SIGCHLD and the termination signals get
// their default action, unblocked, whatever the launcher left, the process-wide platform is installed
// (before any thread starts) and the program runs. Native builds run on the simulated instrument under
// $SIMULATION_ROOT, its sound tools first on PATH, and without it print one line on stderr naming
// program and end with 2.
// True when the program is to run; otherwise exitCode is its exit status.
bool StartProgram(int argc, char* argv[], const char* program, const std::string& version, int& exitCode);

// How long a second of the analyzer's fixed pauses lasts: 1000 ms on the board; on the simulated
// instrument SIMULATION_SECOND_MS may set 1 to 1000 ms, for the tests that do not time those pauses (a
// value outside is said on stderr and left aside).
std::chrono::milliseconds PauseSecond(const char* program);

#endif
