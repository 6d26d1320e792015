#ifndef PLATFORM_SIMULATION_SIMULATEDSOUNDTOOLS_H
#define PLATFORM_SIMULATION_SIMULATEDSOUNDTOOLS_H

#include <string>

// The board's command-line sound tools on the simulated instrument: small shell scripts named amixer
// and aplay in <root>/simulation/bin, found first on PATH, so that the speaker's real fork, exec, kill
// and wait code runs. Each call appends one line to <root>/simulation/sound.log: the tool's name and
// each argument, each followed by '|' ("aplay|-q|/root/usr/share/vetra/bin/alarm.wav|"). A play of the
// aplay stand-in lasts sound_play_ms of instrument.conf (default 1500) from its start; while it lasts,
// it has a mark in the folder <root>/simulation/sound.playing (one per play, so that overlapping plays
// count until the last ends), which the self-test sense input counts. A play ended by SIGHUP, SIGINT or
// SIGTERM removes its mark.
class SimulatedSoundTools
{
public:
    // Writes the two scripts into root's folder unless a file of that name is there (a test may put its
    // own). Two programs on one root may do it at once.
    static void Install(const std::string& root);
    static std::string Folder(const std::string& root);
    static std::string PlayingFolder(const std::string& root);
    // Whether a play of the aplay stand-in lasts.
    static bool Playing(const std::string& root);
    // Puts root's folder first on PATH. Only before any other thread runs: nothing may read the
    // environment while it changes.
    static void PutFirstOnPath(const std::string& root);
};

#endif
