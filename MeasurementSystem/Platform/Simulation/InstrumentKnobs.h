#ifndef PLATFORM_SIMULATION_INSTRUMENTKNOBS_H
#define PLATFORM_SIMULATION_INSTRUMENTKNOBS_H

#include <sys/types.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

// The parameters and fault knobs of the simulated instrument: `key = value` lines in
// <root>/simulation/instrument.conf; '#' starts a comment, every key is optional. The file is read
// again whenever it changes, so a test or a user can pull a fault in while a program runs.
// Not thread-safe: the instrument model calls it under its own lock.
class InstrumentKnobs
{
public:
    explicit InstrumentKnobs(const std::string& path);

    // Re-reads the file when its identity, size or modification time changed, or while its time is too
    // recent to tell two writes apart; true when the settings changed.
    // Lines that are not `key = value` are reported in problems (one text each).
    bool Refresh(std::vector<std::string>& problems);

    bool Has(const std::string& key) const;
    std::string Text(const std::string& key, const std::string& fallback) const;
    // A value that does not parse gives the fallback.
    double Number(const std::string& key, double fallback) const;
    // yes/no, true/false, on/off, 1/0.
    bool Flag(const std::string& key, bool fallback) const;
    // The value split at blanks.
    std::vector<std::string> List(const std::string& key) const;

    static bool ParseNumber(const std::string& text, double& value);
    static bool ParseFlag(const std::string& text, bool& value);

private:
    std::string m_path;
    bool m_seen = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_size = -1;
    struct timespec m_modified = {0, 0};
    std::string m_text;
    std::map<std::string, std::string> m_values;
};

#endif
