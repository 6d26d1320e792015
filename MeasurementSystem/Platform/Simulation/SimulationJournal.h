#ifndef PLATFORM_SIMULATION_SIMULATIONJOURNAL_H
#define PLATFORM_SIMULATION_SIMULATIONJOURNAL_H

#include <string>
#include <vector>

// <root>/simulation/journal.log: one line per effective hardware change,
// "YYYY-MM-DD HH:MM:SS.uuuuuu <event>" with the wall-clock time in UTC. Lines are appended with one
// write each (O_APPEND), so two programs on one root interleave whole lines.
class SimulationJournal
{
public:
    explicit SimulationJournal(const std::string& path);
    ~SimulationJournal();
    SimulationJournal(const SimulationJournal&) = delete;
    SimulationJournal& operator=(const SimulationJournal&) = delete;

    void Append(const std::string& event);

    // The events of the file without their time stamps, oldest first.
    std::vector<std::string> Events() const;

    // Length of the time stamp and the blank after it.
    static constexpr size_t kStampLength = 27;

private:
    std::string m_path;
    int m_fd;
};

#endif
