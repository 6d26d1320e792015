/*
 * Appends time-stamped event lines to one file and reads them back without their stamps. The
 * descriptor opened at construction serves the appends, while reading opens the path anew, so it
 * also returns lines that other programs on the same file wrote.
 */
#include "Platform/Simulation/SimulationJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>

SimulationJournal::SimulationJournal(const std::string& path)
    : m_path(path), m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644))
{
}

SimulationJournal::~SimulationJournal()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
    }
}

void SimulationJournal::Append(const std::string& event)
{
    // A journal that could not be opened drops its events silently.
    if (m_fd < 0)
    {
        return;
    }
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm utc;
    ::gmtime_r(&now.tv_sec, &utc);
    char stamp[40];
    const size_t length = std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &utc);
    // Nanoseconds become six digits of microseconds: 19 characters of date and time plus 8 here
    // make the 27 that Events cuts off.
    std::snprintf(stamp + length, sizeof(stamp) - length, ".%06ld ", static_cast<long>(now.tv_nsec / 1000));
    const std::string line = stamp + event + "\n";
    ssize_t written;
    do
    {
        written = ::write(m_fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
}

std::vector<std::string> SimulationJournal::Events() const
{
    std::vector<std::string> events;
    std::ifstream in(m_path);
    std::string line;
    while (std::getline(in, line))
    {
        events.push_back(line.size() > kStampLength ? line.substr(kStampLength) : std::string());
    }
    return events;
}
