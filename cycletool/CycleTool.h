#ifndef CYCLETOOL_CYCLETOOL_H
#define CYCLETOOL_CYCLETOOL_H

#include <time.h>

#include <cstdint>
#include <string>

class MeasurementCycle;
class RemoteIndicator;
class StateTable;

// The program's run: its per-state routine, the console's status line and the program's own SD-card
// functions, plus facilities of the program that the run does not call.

// Runs the current state on the cycle, prints its lines, and after the last state of a pass computes
// the pass's result and appends it to the day file; then moves the table on. A device that did not do
// its part ends the process (status 0) with the devices left as they are.
void runState(StateTable* table, MeasurementCycle* cycle);

// "VERADUNE,<time>,<value>,<SD card mounted>,<version>,<text>" as one line on standard output.
void logStatusLine(float value, const std::string& text);
std::string FormatStatusLine(const std::string& timestamp, float value, bool cardMounted, const std::string& text);
// The chlorine value of the last pass (0 before the first), shown in every status line.
float LastChlorineValue();

// Local time now, YYYY-MM-DD HH:MM.SS.
std::string getTimestamp();

bool is_sd_card_present();
bool is_mounted(const std::string& path);
bool is_sd_card_mounted();
// Does not make the mount point: a missing one fails the mount.
bool mount_sd_card();
bool unmount_sd_card();

// Facilities.
int sleepMilliseconds(unsigned ms);
uint64_t getElapsedMilliseconds(const struct timespec& earlier, const struct timespec& later);
float readADCChannel0();
void printStateTable();
void testAbsorbance();
void testChlorineConcentration();
bool initRemoteIndicator(RemoteIndicator* indicator);
// Texts for the card, at most 29 characters each, written to the day file 240 at a time; false for a
// longer text or while the card is not mounted.
bool logBuffered(const std::string& text);

#endif
