#ifndef DRIVERS_DELAY_H
#define DRIVERS_DELAY_H

// The drivers' wait. busy spins until the process's processor time (clock()) has advanced by ms;
// otherwise the thread sleeps, resuming after signals. 0 returns at once.
void Delay(unsigned int ms, bool busy);

#endif
