#include <cstdlib>

#include "Drivers/Delay.h"
#include "Drivers/SignalStop.h"
#include "Platform/ProgramStart.h"
#include "cycletool/Console.h"
#include "cycletool/CycleTool.h"
#include "cycletool/MeasurementCycle.h"
#include "cycletool/SoftwareVersion.h"
#include "cycletool/StateTable.h"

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
    // Failed priming skips homing; the run goes on. A stop (a signal) cuts priming and homing short,
    // and is no failure of theirs.
    if (!DelaysStopped() && cycle->doPrime() && !DelaysStopped() && !cycle->findStartPosition(kHomingSpeed) &&
        !DelaysStopped())
    {
        // The devices stay as they are, for whoever looks at the instrument.
        logStatusLine(-0.0f, "!!!Error: Motor Find Start!!!");
        std::exit(0);
    }
    static StateTable table;
    for (unsigned long n = 0; n < kRunStates && !DelaysStopped(); ++n)
    {
        runState(&table, cycle);
    }
    if (DelaysStopped())
    {
        cycle->StopDevices();
    }
    delete cycle;
}
}  // namespace

int main(int argc, char* argv[])
{
    int exitCode = 0;
    if (!StartProgram(argc, argv, "cycletool", SoftwareVersion().GetVersion(), exitCode))
    {
        return exitCode;
    }
    // Before any other thread: every thread inherits the blocked signals. The first one stops every driver
    // wait, which is also the run's sign to end: the state under way ends as its own end does, the devices
    // are released and the program exits 0.
    if (!SignalStop::Start({[](int) { StopDelays(); }, std::chrono::seconds(5),
                            "cycletool: a second signal during the stop, ending at once\n",
                            "cycletool: the stop took more than 5 s, ending at once\n"}))
    {
        ErrorLine("cycletool: stop signals cannot be taken; they end the program at once");
    }
    runCycles();
    return 0;
}
