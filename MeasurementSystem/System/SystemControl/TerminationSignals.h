#ifndef SYSTEM_SYSTEMCONTROL_TERMINATIONSIGNALS_H
#define SYSTEM_SYSTEMCONTROL_TERMINATIONSIGNALS_H

class ThreadControl;

// SIGTERM, SIGINT and SIGHUP end the analyzer through the teardown of a reset (every controller killed
// and joined, every line and channel released, outputs off), after which main returns 0 instead of
// building the system again. The signal cuts every pause and driver wait short at once. A second signal
// during the teardown, or a teardown longer than 10 s, ends the process at once, with every PWM channel
// switched off first (Drivers/SignalStop.h, which also says how the signals are taken).
class TerminationSignals
{
public:
    // Blocks the three signals in the calling thread, and so in every thread started after it, and starts
    // the thread that takes them. main calls it before any other thread exists; false when it could not.
    static bool Start();
    // A signal has asked the process to end.
    static bool Requested();
    // The system a signal tears down: main sets each SystemControl it builds, and null before deleting
    // it. A system set after the signal is asked to reset at once.
    static void SetSystem(ThreadControl* system);
    // Lets the driver waits run again (Drivers/Delay.h), which a teardown stopped, unless a signal has
    // asked the process to end: a new system calls it before it makes its threads.
    static void ResumeWaits();
};

#endif
