#include "Platform/ProgramStart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Platform.h"
#if ANALYZER_SIMULATION
#include "Platform/Simulation/SimulatedPlatform.h"
#endif

bool StartProgram(int argc, char* argv[], const char* program, const std::string& version, int& exitCode)
{
    exitCode = 0;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    {
        std::printf("%s\n", version.c_str());
        return false;
    }
    if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "&") != 0))
    {
        return false;
    }
#if ANALYZER_SIMULATION
    const char* root = std::getenv(SimulatedPlatform::RootVariable);
    if (root == nullptr || *root == '\0')
    {
        std::fprintf(stderr, "%s: set %s to the simulated instrument's root folder\n", program,
                     SimulatedPlatform::RootVariable);
        exitCode = 2;
        return false;
    }
    // Lives until exit: threads and static objects use it to the end.
    static SimulatedPlatform simulated(root);
    Platform::Install(&simulated);
#else
    (void)program;
#endif
    return true;
}
