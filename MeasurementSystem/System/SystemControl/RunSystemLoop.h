#ifndef SYSTEM_SYSTEMCONTROL_RUNSYSTEMLOOP_H
#define SYSTEM_SYSTEMCONTROL_RUNSYSTEMLOOP_H

// Builds the system (a SystemControl, which builds the rest), waits for it to end and builds it again:
// every reset, and every start that finds no usable configuration, starts all threads anew, never more
// than once a second. Why a start failed is written to the system log once per reason. An exception that
// reaches the wait is logged; 15 s later (a termination signal cuts the pause short) the system is reset
// and waited for again. Returns 0 once a termination signal has torn the system down, -1 when building or
// destroying the system throws.
int RunSystemLoop();

class SystemControl;

// How main waits for the system's thread to end: pthread_join of its thread unless set; 0 when joined.
// Only a test build sets one, to have an exception reach main while it waits. Set it before main runs.
using SystemJoinFunction = int (*)(SystemControl& system);
void SetSystemJoinFunction(SystemJoinFunction join);

#endif
