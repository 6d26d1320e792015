#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Frameworks/Utilities/SoftwareVersion.h"
#include "Platform/Platform.h"
#include "System/MeasurementEngine/MeasurementEngine.h"
#include "System/SystemControl/RunSystemLoop.h"
#include "System/SystemControl/TerminationSignals.h"
#if ANALYZER_SIMULATION
#include "Platform/Simulation/SimulatedPlatform.h"
#endif

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    {
        std::printf("%s\n", SoftwareVersion().GetVersion().c_str());
        return 0;
    }
    // Anything but no argument or a lone "&" ends the program at once.
    if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "&") != 0))
    {
        return 0;
    }

#if ANALYZER_SIMULATION
    const char* root = std::getenv(SimulatedPlatform::RootVariable);
    if (root == nullptr || *root == '\0')
    {
        std::fprintf(stderr, "analyzer: set %s to the simulated instrument's root folder\n",
                     SimulatedPlatform::RootVariable);
        return 2;
    }
    static SimulatedPlatform simulated(root);
    Platform::Install(&simulated);
#endif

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
