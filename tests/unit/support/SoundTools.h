#ifndef TESTS_UNIT_SUPPORT_SOUNDTOOLS_H
#define TESTS_UNIT_SUPPORT_SOUNDTOOLS_H

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Simulation/SimulatedSoundTools.h"
#include "support/WaitUntil.h"

// A simulated board's sound tools first on PATH while it lives, and what they noted. Make it before the
// test starts any thread and let it go after the last one has ended: nothing may read the environment
// while it changes.
class SoundToolsOnPath
{
public:
    explicit SoundToolsOnPath(const std::string& root) : m_root(root)
    {
        const char* path = std::getenv("PATH");
        m_hadPath = path != nullptr;
        m_savedPath = m_hadPath ? path : "";
        SimulatedSoundTools::PutFirstOnPath(root);
    }
    ~SoundToolsOnPath()
    {
        if (m_hadPath)
        {
            ::setenv("PATH", m_savedPath.c_str(), 1);
        }
        else
        {
            ::unsetenv("PATH");
        }
    }
    SoundToolsOnPath(const SoundToolsOnPath&) = delete;
    SoundToolsOnPath& operator=(const SoundToolsOnPath&) = delete;

    // The lines of sound.log so far.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_root + "/simulation/sound.log");
        std::string line;
        while (std::getline(in, line))
        {
            lines.push_back(line);
        }
        return lines;
    }

    // The lines that start with prefix ("aplay|", "amixer|"), from line number from on.
    std::vector<std::string> LinesStartingWith(const std::string& prefix, size_t from = 0) const
    {
        std::vector<std::string> found;
        const std::vector<std::string> lines = Lines();
        for (size_t n = from; n < lines.size(); ++n)
        {
            if (lines[n].compare(0, prefix.size(), prefix) == 0)
            {
                found.push_back(lines[n]);
            }
        }
        return found;
    }

    // Waits, at most bound, until sound.log has count lines.
    bool WaitForLines(size_t count, std::chrono::milliseconds bound) const
    {
        return WaitUntil([&] { return Lines().size() >= count; }, bound);
    }

    // The aplay line of a sound file of the lamp.
    std::string PlayLine(const std::string& file) const
    {
        return "aplay|-q|" + m_root + "/usr/share/vetra/bin/" + file + "|";
    }

    bool Playing() const { return SimulatedSoundTools::Playing(m_root); }

    // Replaces a tool by a script of the test's own.
    void ReplaceTool(const std::string& name, const std::string& script) const
    {
        const std::string path = SimulatedSoundTools::Folder(m_root) + "/" + name;
        {
            std::ofstream out(path, std::ios::trunc);
            out << script;
        }
        ::chmod(path.c_str(), 0755);
    }

private:
    std::string m_root;
    bool m_hadPath = false;
    std::string m_savedPath;
};

#endif
