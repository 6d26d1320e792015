#ifndef FRAMEWORKS_THREADING_PAUSE_H
#define FRAMEWORKS_THREADING_PAUSE_H

#include <chrono>

// The controllers' fixed pauses, in whole seconds, in one place:
// - tests replace how they wait (SetWaitFunction), as ThreadBase::SetCreateFunction replaces thread
//   creation, so that a reset loop does not spend its seconds asleep;
// - the teardown of the process (EndPauses) cuts short the pauses that only hold work back, so that a
//   controller sleeping in one does not keep the teardown waiting.
class Pause
{
public:
    using WaitFunction = void (*)(unsigned seconds);

    // The whole pause, whatever happens: the reset's pauses that let the router, and then the logger,
    // pass on what is still queued.
    static void Full(unsigned seconds);
    // A pause that ends at once when the process is torn down; false when it was cut short, or the
    // teardown had begun before it.
    static bool Interruptible(unsigned seconds);

    // Cuts short every interruptible pause, those under way and those to come. Any thread.
    static void EndPauses();
    static bool Ended();
    // Back to pausing after EndPauses (tests).
    static void Reset();

    // How the pauses wait; null restores real time. Set it only while no thread pauses.
    static void SetWaitFunction(WaitFunction wait);

    // How long a second of these pauses lasts (1000 ms unless set): a program on the simulated instrument
    // runs them short for the tests that do not time them. Set it before any thread pauses.
    static void SetSecond(std::chrono::milliseconds second);
    // The length of a pause of the given seconds in real time.
    static std::chrono::milliseconds Of(unsigned seconds);
};

#endif
