#include "Platform/ProgramStart.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Platform.h"
#if ANALYZER_SIMULATION
#include "Platform/Simulation/SimulatedPlatform.h"
#include "Platform/Simulation/SimulatedSoundTools.h"
#endif

namespace
{
// A launcher may hand the program ignored or blocked signals, and ignoring and blocking survive exec:
// with SIGCHLD ignored the children are reaped behind the program's back, and with a termination
// signal ignored or blocked the program cannot be stopped (a daemon resets them the same way).
void RestoreDefaultSignals()
{
    const int relied[] = {SIGCHLD, SIGTERM, SIGINT, SIGHUP};
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigset_t set;
    sigemptyset(&set);
    for (int signal : relied)
    {
        sigaction(signal, &action, nullptr);
        sigaddset(&set, signal);
    }
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}
}  // namespace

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
    // No thread runs yet: what is set here holds for every thread the program starts.
    RestoreDefaultSignals();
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
    // The speaker's sound tools are the simulated instrument's stand-ins; no thread runs yet.
    SimulatedSoundTools::PutFirstOnPath(simulated.GetRoot());
#else
    (void)program;
#endif
    return true;
}

std::chrono::milliseconds PauseSecond(const char* program)
{
    const std::chrono::milliseconds real(1000);
#if ANALYZER_SIMULATION
    const char* text = std::getenv(SimulatedPlatform::SecondVariable);
    if (text == nullptr || *text == '\0')
    {
        return real;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > real.count())
    {
        std::fprintf(stderr, "%s: %s=\"%s\" is not 1 to 1000 ms; the pauses keep their length\n", program,
                     SimulatedPlatform::SecondVariable, text);
        return real;
    }
    return std::chrono::milliseconds(value);
#else
    (void)program;
    return real;
#endif
}
