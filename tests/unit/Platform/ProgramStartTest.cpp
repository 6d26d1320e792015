#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "Platform/ProgramStart.h"
#include "Platform/Simulation/SimulatedPlatform.h"
#include "support/TempRoot.h"

namespace
{
const int kRelied[] = {SIGCHLD, SIGTERM, SIGINT, SIGHUP};

// In a child of the test, as the program starts from a launcher that ignored and blocked the signals
// the programs rely on: each bit of the exit status is one signal left ignored or blocked.
[[noreturn]] void StartFromALauncherThatIgnoredAndBlockedThem(const std::string& root)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (int signal : kRelied)
    {
        sigaction(signal, &ignore, nullptr);
        sigaddset(&blocked, signal);
    }
    sigprocmask(SIG_BLOCK, &blocked, nullptr);

    setenv(SimulatedPlatform::RootVariable, root.c_str(), 1);
    char program[] = "analyzer";
    char* argv[] = {program, nullptr};
    int exitCode = -1;
    if (!StartProgram(1, argv, "analyzer", "0", exitCode))
    {
        _exit(100);
    }
    int left = 0;
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    for (size_t n = 0; n < sizeof kRelied / sizeof kRelied[0]; ++n)
    {
        struct sigaction action = {};
        sigaction(kRelied[n], nullptr, &action);
        if (action.sa_handler != SIG_DFL || sigismember(&now, kRelied[n]))
        {
            left |= 1 << n;
        }
    }
    _exit(left);
}

TEST(ProgramStartTest, SignalsThatTheProgramsRelyOnGetTheirDefaultsWhateverTheLauncherLeft)
{
    TempRoot root;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        StartFromALauncherThatIgnoredAndBlockedThem(root.Path());
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    // Bits: SIGCHLD, SIGTERM, SIGINT, SIGHUP left ignored or blocked; 100: no start.
    EXPECT_EQ(0, WEXITSTATUS(status));
}
}  // namespace
