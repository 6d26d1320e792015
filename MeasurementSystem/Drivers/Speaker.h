#ifndef DRIVERS_SPEAKER_H
#define DRIVERS_SPEAKER_H

#include <sys/types.h>

#include <chrono>

#include "Frameworks/Utilities/StdString.h"

// The board's audio output, through the system's command-line sound tools: the mixer settings run as a
// child that must end within a time limit, and a player child process plays one sound file over and
// over until Stop. Messages go to the console (the class is shared with cycletool, which has no log call).
//
// Each tool runs from an argument vector (never a shell), with every signal at its default action and
// unblocked, whatever the program and its own launcher set. The mixer and the player each lead a
// process group of their own, so that ending one ends what it started too.
//
// The player is a fork of the whole, multi-threaded program: it runs only async-signal-safe calls,
// holds no descriptor but 0-2, and ends by itself, after the play in progress, once the program that
// started it has gone.
//
// Stop is a build variant: analyzer's asks the player to end (SIGTERM), gives it 1 to 5 s and then
// kills it; cycletool's kills it at once. Both reap it and end the rest of its group.
class Speaker
{
public:
    Speaker();
    // Stops the player.
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Runs "amixer set -q 'Output Mixer HiFi' unmute" (or mute). False when no child could be made, or
    // when the mixer did not end within the time limit (it and its group are then killed): a mixer
    // without that control, or none at all, still leaves the sound usable.
    bool Unmute(bool on);
    // Both within 0..100, else false and nothing runs; "amixer set -q Master <left>%,<right>%".
    bool SetVolume(int left, int right);
    // Starts the player child: "aplay -q <path>", then a pause of gap microseconds (a negative gap
    // counts as 0), for ever. False while a player runs, or when no child could be made.
    bool Play(const StdString& path, int gapMicroseconds);
    void Stop();

    // The player child, -1 when none plays.
    pid_t GetPlayerPid() const { return m_pid; }

    // How long a mixer call may take: a mixer that hangs in the sound card must not hold its caller.
    static constexpr std::chrono::milliseconds kMixerTimeLimit{3000};
    // Tests set the limit; a zero or negative limit restores kMixerTimeLimit. A mixer under way is held
    // to the limit in force, counted from its start.
    static void SetMixerTimeLimit(std::chrono::milliseconds limit);

private:
    // A signal to the player's process group: the player and the tool it runs. Nothing for no player.
    static void SignalPlayerGroup(pid_t player, int signal);

    pid_t m_pid;
};

#endif
