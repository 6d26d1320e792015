#include <csignal>
#include <cstdio>

#include "Frameworks/Threading/Pause.h"
#include "Frameworks/Utilities/SoftwareVersion.h"
#include "Platform/ProgramStart.h"
#include "System/MeasurementEngine/MeasurementEngine.h"
#include "System/SystemControl/RunSystemLoop.h"
#include "System/SystemControl/TerminationSignals.h"

int main(int argc, char* argv[])
{
    int exitCode = 0;
    if (!StartProgram(argc, argv, "analyzer", SoftwareVersion().GetVersion(), exitCode))
    {
        return exitCode;
    }

    Pause::SetSecond(PauseSecond("analyzer"));
    // A peer that has gone must fail a write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Before any other thread: every thread inherits the blocked termination signals.
    if (!TerminationSignals::Start())
    {
        std::fprintf(stderr, "analyzer: termination signals cannot be taken; they end the program at once\n");
    }
    const int result = RunSystemLoop();
    // The test handler's channels live as long as the process; the system that used them has ended.
    MeasurementEngine::ReleaseTestPwmChannels();
    return result;
}
