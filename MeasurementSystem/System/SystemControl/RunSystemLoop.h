#ifndef SYSTEM_SYSTEMCONTROL_RUNSYSTEMLOOP_H
#define SYSTEM_SYSTEMCONTROL_RUNSYSTEMLOOP_H

// Builds the system (a SystemControl, which builds the rest), waits for it to end and builds it again:
// every reset, and every start that finds no usable configuration, starts all threads anew, never more
// than once a second. Why a start failed is written to the system log once per reason. Returns 0 once a
// termination signal has torn the system down, -1 when building or destroying the system throws.
int RunSystemLoop();

#endif
