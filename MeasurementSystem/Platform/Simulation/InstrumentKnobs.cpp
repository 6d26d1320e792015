/*
 * Keeps the settings of one text file in memory as a map from key to text. Refresh compares the
 * file's stat data with what it stored at the last look, reads the content only when that leaves a
 * doubt, and parses it again only when the text differs. The lookups work on the map alone and
 * convert a value at each call, so they show the file as of the last Refresh.
 */
#include "Platform/Simulation/InstrumentKnobs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "Platform/Simulation/SimulationText.h"

using SimulationText::Trimmed;

InstrumentKnobs::InstrumentKnobs(const std::string& path) : m_path(path)
{
}

bool InstrumentKnobs::Refresh(std::vector<std::string>& problems)
{
    struct stat info;
    // A size of -1 marks the file as absent, so its disappearance counts as a change once and
    // further looks at the missing file return false.
    if (::stat(m_path.c_str(), &info) != 0)
    {
        // No file: every knob at its default.
        const bool changed = !m_seen || m_size != -1;
        m_seen = true;
        m_size = -1;
        m_text.clear();
        m_values.clear();
        return changed;
    }
    // File times advance in timer ticks: a rewrite within the same tick keeps the time, so a file
    // changed in the last second is compared by content.
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds are compared: a file written at second 100 is still recent at 101 and no
    // longer at 102. A time in the future gives a negative difference and counts as recent too.
    const bool recent = now.tv_sec - info.st_mtim.tv_sec < 2;
    // Device and inode catch a file that was replaced by another of the same size and time.
    if (m_seen && !recent && info.st_dev == m_device && info.st_ino == m_inode && info.st_size == m_size &&
        info.st_mtim.tv_sec == m_modified.tv_sec && info.st_mtim.tv_nsec == m_modified.tv_nsec)
    {
        return false;
    }
    std::ifstream in(m_path);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    const bool wasSeen = m_seen;
    m_seen = true;
    // These values come from the stat made before the read, so a write that lands in between still
    // shows as a difference at the next look.
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_size = info.st_size;
    m_modified = info.st_mtim;
    // The first look goes on to parse and returns true even for an empty file. Later, a file that
    // was only touched keeps its values, and its problems are not reported again.
    if (wasSeen && text == m_text)
    {
        return false;
    }
    m_text = text;
    m_values.clear();

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Blank and comment lines count as well, so the number in a problem text is the line's
        // place in the file.
        ++number;
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
        {
            line.erase(comment);
        }
        line = Trimmed(line);
        if (line.empty())
        {
            continue;
        }
        const size_t equals = line.find('=');
        // A line without '=' and one with nothing before it both end up with an empty key and are
        // reported.
        const std::string key = equals == std::string::npos ? std::string() : Trimmed(line.substr(0, equals));
        if (key.empty())
        {
            problems.push_back("instrument.conf line " + std::to_string(number) + " is not key = value");
            continue;
        }
        // The split is at the first '=', so a value may hold more of them. A key given twice keeps
        // its last value.
        m_values[key] = Trimmed(line.substr(equals + 1));
    }
    return true;
}

bool InstrumentKnobs::Has(const std::string& key) const
{
    return m_values.count(key) != 0;
}

std::string InstrumentKnobs::Text(const std::string& key, const std::string& fallback) const
{
    auto found = m_values.find(key);
    return found == m_values.end() ? fallback : found->second;
}

// An empty value does not parse and gives the fallback here, while Text returns it as the empty
// string.
double InstrumentKnobs::Number(const std::string& key, double fallback) const
{
    double value;
    auto found = m_values.find(key);
    return found != m_values.end() && ParseNumber(found->second, value) ? value : fallback;
}

bool InstrumentKnobs::Flag(const std::string& key, bool fallback) const
{
    bool value;
    auto found = m_values.find(key);
    return found != m_values.end() && ParseFlag(found->second, value) ? value : fallback;
}

std::vector<std::string> InstrumentKnobs::List(const std::string& key) const
{
    std::vector<std::string> items;
    std::istringstream words(Text(key, std::string()));
    std::string word;
    while (words >> word)
    {
        items.push_back(word);
    }
    return items;
}

// The whole text must be a number: "4e6" gives 4000000, but "20ms" fails because parsing stops at
// the 'm'. On failure value is left as it was.
bool InstrumentKnobs::ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0')
    {
        return false;
    }
    value = parsed;
    return true;
}

// Only these exact lower-case words count; for any other text, such as "high", Flag gives its
// fallback.
bool InstrumentKnobs::ParseFlag(const std::string& text, bool& value)
{
    if (text == "yes" || text == "true" || text == "on" || text == "1")
    {
        value = true;
        return true;
    }
    if (text == "no" || text == "false" || text == "off" || text == "0")
    {
        value = false;
        return true;
    }
    return false;
}
