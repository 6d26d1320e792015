#ifndef CYCLETOOL_STOPSIGNALS_H
#define CYCLETOOL_STOPSIGNALS_H

// SIGINT, SIGTERM and SIGHUP stop the run. No handler runs: the three signals are blocked in every
// thread, and one thread of ours takes them with sigwait. The first stops every driver wait
// (StopDelays), which is also the run's sign to end: the state under way ends as its own end does, the
// devices are released and the process exits 0. A second signal, or a stop that has not ended the
// process within 5 s, switches every PWM channel off and ends the process at once.
//
// The blocked signals are inherited by child processes across exec: code that starts a program must
// unblock them in the child.
class StopSignals
{
public:
    // Blocks the three signals in the calling thread, and so in every thread started after it, and starts
    // the thread that takes them. main calls it before any other thread exists; false when it could not.
    static bool Start();
};

#endif
