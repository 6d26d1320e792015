#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Platform.h"
#include "cycletool/CycleTool.h"
#include "cycletool/MeasurementCycle.h"
#include "cycletool/SoftwareVersion.h"
#include "cycletool/StateTable.h"
#if ANALYZER_SIMULATION
#include "Platform/Simulation/SimulatedPlatform.h"
#endif

// 11764 full passes of the 17 states, ending after state 12 of the next. A test build runs fewer.
#ifndef CYCLETOOL_RUN_STATES
#define CYCLETOOL_RUN_STATES 200000
#endif

namespace
{
const unsigned long kRunStates = CYCLETOOL_RUN_STATES;
const unsigned kHomingSpeed = 360;

void runCycles()
{
    MeasurementCycle* cycle = new MeasurementCycle;
    if (!cycle->init())
    {
        delete cycle;
        return;
    }
    logStatusLine(-0.0f, "Priming");
    // Failed priming skips homing; the run goes on.
    if (cycle->doPrime() && !cycle->findStartPosition(kHomingSpeed))
    {
        // The devices stay as they are, for whoever looks at the instrument.
        logStatusLine(-0.0f, "!!!Error: Motor Find Start!!!");
        std::exit(0);
    }
    static StateTable table;
    for (unsigned long n = 0; n < kRunStates; ++n)
    {
        runState(&table, cycle);
    }
    delete cycle;
}
}  // namespace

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
        std::fprintf(stderr, "cycletool: set %s to the simulated instrument's root folder\n",
                     SimulatedPlatform::RootVariable);
        return 2;
    }
    static SimulatedPlatform simulated(root);
    Platform::Install(&simulated);
#endif

    runCycles();
    return 0;
}
