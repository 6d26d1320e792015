#ifndef TESTS_UNIT_CYCLETOOL_TEXTLINES_H
#define TESTS_UNIT_CYCLETOOL_TEXTLINES_H

#include <sstream>
#include <string>
#include <vector>

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        lines.push_back(line);
    }
    return lines;
}

// The lines of text that start with prefix.
inline std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : Lines(text))
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
        {
            found.push_back(line);
        }
    }
    return found;
}

#endif
