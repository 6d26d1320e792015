#ifndef DRIVERS_SPEAKER_H
#define DRIVERS_SPEAKER_H

#include <sys/types.h>

#include "Frameworks/Utilities/StdString.h"

// The board's audio output, through the system's command-line sound tools: the mixer settings run
// through the shell, and a player child process plays one sound file over and over until Stop.
// Messages go to the console (the class is shared with cycletool, which has no log call).
//
// The player is a fork of the whole, multi-threaded program: it runs only async-signal-safe calls,
// holds no descriptor but 0-2, takes the termination signals that the program blocks, runs the player
// program from an argument vector (never a shell), and ends by itself, after the play in progress, once
// the program that started it has gone.
//
// Stop is a build variant: analyzer's asks the player to end (SIGTERM), gives it 1 to 5 s and then
// kills it; cycletool's kills it at once. Both reap it.
class Speaker
{
public:
    Speaker();
    // Stops the player.
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Runs "amixer set -q 'Output Mixer HiFi' unmute" (or mute). False only when the shell could not
    // be run: a mixer without that control still leaves the sound usable.
    bool Unmute(bool on);
    // Both within 0..100, else false and nothing runs; "amixer set -q Master <left>%,<right>%".
    bool SetVolume(int left, int right);
    // Starts the player child: "aplay -q <path>", then a pause of gap microseconds (a negative gap
    // counts as 0), for ever. False while a player runs, or when no child could be made.
    bool Play(const StdString& path, int gapMicroseconds);
    void Stop();

    // The player child, -1 when none plays.
    pid_t GetPlayerPid() const { return m_pid; }

private:
    pid_t m_pid;
};

#endif
