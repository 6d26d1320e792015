#ifndef TESTS_UNIT_SUPPORT_PROCESSES_H
#define TESTS_UNIT_SUPPORT_PROCESSES_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// What /proc tells of other processes.
namespace Processes
{
// The whole text of a /proc file; empty when the process went before or while it was read (a read then
// fails with ESRCH, which a C++ stream would throw as an exception).
inline std::string ReadProcFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return text;
    }
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            if (n < 0)
            {
                text.clear();
            }
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// The state letter of a process ('R', 'S', 'Z', ...), or 0 when there is none of that id.
inline char State(pid_t pid)
{
    const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = text.rfind(')');
    return name == std::string::npos || name + 2 >= text.size() ? 0 : text[name + 2];
}

// Ended: gone, or a zombie that its parent has not reaped yet.
inline bool HasEnded(pid_t pid)
{
    const char state = State(pid);
    return state == 0 || state == 'Z';
}

// The children of a process, each with its state letter.
inline std::vector<std::pair<pid_t, char>> ChildrenOf(pid_t parent)
{
    std::vector<std::pair<pid_t, char>> children;
    DIR* folder = opendir("/proc");
    while (folder != nullptr)
    {
        const dirent* entry = readdir(folder);
        if (entry == nullptr)
        {
            break;
        }
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
        {
            continue;
        }
        const std::string text = ReadProcFile(std::string("/proc/") + entry->d_name + "/stat");
        const size_t name = text.rfind(')');
        if (name == std::string::npos)
        {
            continue;
        }
        std::istringstream fields(text.substr(name + 2));
        char state = 0;
        long ppid = 0;
        if (fields >> state >> ppid && ppid == parent)
        {
            children.emplace_back(pid, state);
        }
    }
    if (folder != nullptr)
    {
        closedir(folder);
    }
    return children;
}

// The descriptors a process holds.
inline std::set<int> DescriptorsOf(pid_t pid)
{
    std::set<int> descriptors;
    DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    while (folder != nullptr)
    {
        const dirent* entry = readdir(folder);
        if (entry == nullptr)
        {
            break;
        }
        if (entry->d_name[0] != '.')
        {
            descriptors.insert(std::atoi(entry->d_name));
        }
    }
    if (folder != nullptr)
    {
        closedir(folder);
    }
    return descriptors;
}

// A line of /proc/<pid>/status ("SigBlk"), without its name; empty when there is none.
inline std::string StatusField(pid_t pid, const std::string& field)
{
    std::istringstream in(ReadProcFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(in, line))
    {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
        {
            const size_t value = line.find_first_not_of(" \t", field.size() + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return std::string();
}

// Whether the process was a child of this one that is reaped by now (no zombie left).
inline bool IsReapedChild(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}
}  // namespace Processes

#endif
