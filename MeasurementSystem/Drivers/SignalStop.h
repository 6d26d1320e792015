#ifndef DRIVERS_SIGNALSTOP_H
#define DRIVERS_SIGNALSTOP_H

#include <chrono>

// SIGTERM, SIGINT and SIGHUP ask a program to stop. No handler runs: the three signals are blocked in
// every thread, and one thread of ours takes them with sigwait, so all that follows a signal is ordinary
// code. The first signal starts the program's stop; a second one, or a stop that has not ended the
// process within its limit, ends it at once with every PWM channel switched off, since nobody will be in
// charge of a motor or the valve that keeps running.
//
// The blocked signals are inherited by child processes across exec: code that starts a program must
// unblock them in the child.
class SignalStop
{
public:
    struct Settings
    {
        // What the first signal starts, on the signal thread.
        void (*stop)(int signal);
        // How long the stop may take.
        std::chrono::seconds limit;
        // What stderr says when the process ends at once, each a whole line.
        const char* secondSignalText;
        const char* overTimeText;
    };

    // Blocks the three signals in the calling thread, and so in every thread started after it, and starts
    // the thread that takes them. A program calls it before any other thread exists; false when it could
    // not. The process then ends at once with 128 + the second signal, or 1 after the limit.
    static bool Start(const Settings& settings);
};

#endif
