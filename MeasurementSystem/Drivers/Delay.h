#ifndef DRIVERS_DELAY_H
#define DRIVERS_DELAY_H

// The drivers' wait. busy spins until the process's processor time (clock()) has advanced by ms;
// otherwise the thread sleeps. Either way the wait ends early once the waits are stopped (StopDelays):
// true when it ran its whole length, false when it was cut short or the stop came before it. 0 returns
// true at once unless the waits are stopped.
bool Delay(unsigned int ms, bool busy);

// A stop of the whole program (a reset of every thread, a termination signal) cuts short every driver
// wait under way and every one that follows, so that no motor move, valve kick or settle time holds it;
// ResumeDelays lets the next system wait again. Any thread, not from a signal handler.
void StopDelays();
void ResumeDelays();
bool DelaysStopped();

// How the sleeping waits wait; null restores real sleeps. Tests that drive the simulated instrument's
// time put a function here that moves it on by the wait's length, so that a motor turns exactly as far as
// its driver meant, however late a loaded machine wakes the sleeper. Set it only while no driver waits.
using DelayWaitFunction = void (*)(unsigned int ms);
void SetDelayWaitFunction(DelayWaitFunction wait);

#endif
