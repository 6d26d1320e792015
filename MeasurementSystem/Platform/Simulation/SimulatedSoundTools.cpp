#include "Platform/Simulation/SimulatedSoundTools.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace
{
// Both scripts find the simulation folder from where they lie, so they serve any root.
const char* const kMixerScript = R"script(#!/bin/sh
# Stand-in for amixer on the simulated instrument: notes the call in sound.log.
sim=$(cd "${0%/*}/.." && pwd) || exit 1
line=$(printf '%s|' amixer "$@")
printf '%s\n' "$line" >>"$sim/sound.log"
)script";

// The last matching setting wins, and 70 ms becomes "0.070" thanks to the zero padding. The sleep
// runs in the background because a shell runs its trap only after a foreground command ends; wait
// is interrupted at once, so a stop removes the mark without delay.
const char* const kPlayerScript = R"script(#!/bin/sh
# Stand-in for aplay on the simulated instrument: "plays" for sound_play_ms of instrument.conf (default
# 1500) with a mark of its own in sound.playing, and notes the call in sound.log. The play counts from
# the start, as the tool's does: the mark comes first, made by the shell itself, however long a busy
# machine then takes to run the commands that follow. It says nothing on its error output, as the tool
# says nothing when a stop ends it: the shell would report any command of its own that the stop's signal
# to the group ended ("Terminated").
exec 2>/dev/null
mark="${0%/*}/../sound.playing/$$"
{ : >"$mark"; } 2>/dev/null || { mkdir -p "${mark%/*}" && : >"$mark"; } 2>/dev/null || exit 1
sim=$(cd "${0%/*}/.." && pwd) || exit 1
line=$(printf '%s|' aplay "$@")
printf '%s\n' "$line" >>"$sim/sound.log"
ms=$(sed -n 's/^[[:space:]]*sound_play_ms[[:space:]]*=[[:space:]]*\([0-9]\{1,7\}\)[[:space:]]*\(#.*\)\{0,1\}$/\1/p' \
  "$sim/instrument.conf" 2>/dev/null | tail -n 1)
ms=${ms:-1500}
sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))" &
sleeper=$!
trap 'kill "$sleeper" 2>/dev/null; rm -f "$mark"; exit 143' HUP INT TERM
wait "$sleeper"
rm -f "$mark"
)script";

void InstallScript(const std::string& folder, const std::string& name, const char* text)
{
    const std::string target = folder + "/" + name;
    const std::string partial = target + ".new." + std::to_string(::getpid());
    {
        // The inner block closes the stream, so the script is complete and executable before
        // link() gives it its final name. The process id keeps concurrent installers apart.
        std::ofstream out(partial, std::ios::trunc);
        out << text;
    }
    ::chmod(partial.c_str(), 0755);
    // A link never replaces what is there: a test's own tool, or another program's copy, stays.
    static_cast<void>(::link(partial.c_str(), target.c_str()));
    ::unlink(partial.c_str());
}
}  // namespace

std::string SimulatedSoundTools::Folder(const std::string& root)
{
    return root + "/simulation/bin";
}

void SimulatedSoundTools::Install(const std::string& root)
{
    const std::string folder = Folder(root);
    ::mkdir(folder.c_str(), 0755);
    ::mkdir(PlayingFolder(root).c_str(), 0755);
    InstallScript(folder, "amixer", kMixerScript);
    InstallScript(folder, "aplay", kPlayerScript);
}

void SimulatedSoundTools::PutFirstOnPath(const std::string& root)
{
    const char* path = std::getenv("PATH");
    // An unset or empty PATH gets a default, because an empty entry after the colon would mean the
    // current directory.
    const std::string value = Folder(root) + ":" + (path != nullptr && *path != '\0' ? path : "/usr/bin:/bin");
    ::setenv("PATH", value.c_str(), 1);
}

std::string SimulatedSoundTools::PlayingFolder(const std::string& root)
{
    return root + "/simulation/sound.playing";
}

bool SimulatedSoundTools::Playing(const std::string& root)
{
    // No folder means nothing was installed or played, so the answer is no.
    DIR* folder = ::opendir(PlayingFolder(root).c_str());
    if (folder == nullptr)
    {
        return false;
    }
    bool marked = false;
    while (const dirent* entry = ::readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
        {
            marked = true;
            break;
        }
    }
    ::closedir(folder);
    return marked;
}
