#ifndef CYCLETOOL_PINFUNCTIONS_H
#define CYCLETOOL_PINFUNCTIONS_H

// Direct access to the port controller's registers through /dev/mem, without claiming the line: bank
// 0-3 (A-D), pin 0-31. Other banks or pins fail without a message; other failures are printed on
// standard error.

// The pin's level from the pin data status register: 0 or 1, 3 on any error.
int ReadPin(int bank, int pin);
// A value of exactly 1 sets the line; any other value clears it.
bool WritePin(int bank, int pin, int value);

#endif
