#include "Drivers/Speaker.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Drivers/SysfsFile.h"

extern char** environ;

namespace
{
const char* const kMixer = "amixer ";
const char* const kMaster = "Master ";
const char* const kOutputMixer = "'Output Mixer HiFi' ";
const char* const kSet = "set -q ";

// The player runs "aplay -q <path>" from an argument vector, the words a shell would have split.
const char* const kPlayerProgram = "aplay";
const char* const kQuietOption = "-q";

// How often a player between two plays looks whether the program that started it is still there.
const long kParentCheckNanoseconds = 100000000L;
const long kNanosecondsPerSecond = 1000000000L;

// Everything the player child needs, made before fork: after it, the child of a multi-threaded program
// may call nothing that allocates or locks.
struct PlayerPlan
{
    // "<dir>/aplay" for each directory of PATH, in order: execvp's search, done ahead.
    std::vector<std::string> programs;
    std::vector<char*> programPointers;
    std::string path;
    char* arguments[4] = {};
    pid_t parent = 0;
    long gapSeconds = 0;
    long gapNanoseconds = 0;
    long highestDescriptor = 0;
};

void BuildPlan(PlayerPlan& plan, const StdString& path, int gapMicroseconds)
{
    const char* searched = std::getenv("PATH");
    const std::string directories = searched != nullptr ? searched : "/bin:/usr/bin";
    size_t start = 0;
    for (;;)
    {
        const size_t end = directories.find(':', start);
        std::string directory = directories.substr(start, end == std::string::npos ? std::string::npos : end - start);
        plan.programs.push_back((directory.empty() ? std::string(".") : directory) + "/" + kPlayerProgram);
        if (end == std::string::npos)
        {
            break;
        }
        start = end + 1;
    }
    for (std::string& program : plan.programs)
    {
        plan.programPointers.push_back(&program[0]);
    }
    plan.path = path;
    plan.arguments[0] = const_cast<char*>(kPlayerProgram);
    plan.arguments[1] = const_cast<char*>(kQuietOption);
    plan.arguments[2] = &plan.path[0];
    plan.arguments[3] = nullptr;
    plan.parent = ::getpid();
    const long gap = gapMicroseconds > 0 ? gapMicroseconds : 0;
    plan.gapSeconds = gap / 1000000L;
    plan.gapNanoseconds = (gap % 1000000L) * 1000L;
    const long limit = ::sysconf(_SC_OPEN_MAX);
    plan.highestDescriptor = limit > 0 ? limit - 1 : 1023;
}

// ---- the player child: async-signal-safe calls only ----

void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, std::strlen(text));
}

// Appends text at buffer[length] within size, keeping room for nothing more.
void Append(char* buffer, size_t size, size_t& length, const char* text)
{
    for (; *text != '\0' && length + 1 < size; ++text)
    {
        buffer[length++] = *text;
    }
    buffer[length] = '\0';
}

void AppendNumber(char* buffer, size_t size, size_t& length, long number)
{
    char digits[24];
    size_t count = 0;
    unsigned long magnitude = number < 0 ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    do
    {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
    {
        digits[count++] = '-';
    }
    char text[24];
    for (size_t i = 0; i < count; ++i)
    {
        text[i] = digits[count - 1 - i];
    }
    text[count] = '\0';
    Append(buffer, size, length, text);
}

// Sockets, the card's data files and /dev/mem stay with the program.
void CloseDescriptorsAbove2(long highest)
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
    {
        return;
    }
#endif
    for (long fd = 3; fd <= highest; ++fd)
    {
        ::close(static_cast<int>(fd));
    }
}

bool ParentHasGone(const PlayerPlan& plan)
{
    return ::getppid() != plan.parent;
}

void PlayOnce(const PlayerPlan& plan)
{
    const pid_t player = ::fork();
    if (player < 0)
    {
        WriteText(STDERR_FILENO, "Speaker: error in player\n");
        return;
    }
    if (player == 0)
    {
        for (char* program : plan.programPointers)
        {
            ::execve(program, plan.arguments, environ);
        }
        WriteText(STDERR_FILENO, "Speaker: aplay could not be run\n");
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(player, &status, 0) < 0 && errno == EINTR)
    {
    }
}

// The gap between two plays, cut short when the program has gone.
void PauseBetweenPlays(const PlayerPlan& plan)
{
    struct timespec deadline;
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += plan.gapSeconds;
    deadline.tv_nsec += plan.gapNanoseconds;
    if (deadline.tv_nsec >= kNanosecondsPerSecond)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= kNanosecondsPerSecond;
    }
    for (;;)
    {
        struct timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (ParentHasGone(plan) || now.tv_sec > deadline.tv_sec ||
            (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec))
        {
            return;
        }
        struct timespec wake = now;
        wake.tv_nsec += kParentCheckNanoseconds;
        if (wake.tv_nsec >= kNanosecondsPerSecond)
        {
            wake.tv_sec += 1;
            wake.tv_nsec -= kNanosecondsPerSecond;
        }
        if (wake.tv_sec > deadline.tv_sec || (wake.tv_sec == deadline.tv_sec && wake.tv_nsec > deadline.tv_nsec))
        {
            wake = deadline;
        }
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
    }
}

[[noreturn]] void RunPlayer(const PlayerPlan& plan)
{
    // The program blocks the termination signals in every thread; the player must be stoppable.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    CloseDescriptorsAbove2(plan.highestDescriptor);

    char text[128];
    size_t length = 0;
    text[0] = '\0';
    Append(text, sizeof text, length, "In Child Process: Own pid = ");
    AppendNumber(text, sizeof text, length, ::getpid());
    Append(text, sizeof text, length, " and Parent pid = ");
    AppendNumber(text, sizeof text, length, ::getppid());
    Append(text, sizeof text, length, "\n");
    WriteAll(STDOUT_FILENO, text, length);

    for (;;)
    {
        PlayOnce(plan);
        if (ParentHasGone(plan))
        {
            ::_exit(0);
        }
        PauseBetweenPlays(plan);
        if (ParentHasGone(plan))
        {
            ::_exit(0);
        }
    }
}

bool RunMixer(const std::string& command)
{
    return std::system(command.c_str()) >= 0;
}
}  // namespace

Speaker::Speaker() : m_pid(-1)
{
}

Speaker::~Speaker()
{
    Stop();
}

bool Speaker::Unmute(bool on)
{
    return RunMixer(std::string(kMixer) + kSet + kOutputMixer + (on ? "unmute" : "mute"));
}

bool Speaker::SetVolume(int left, int right)
{
    if (left < 0 || left > 100 || right < 0 || right > 100)
    {
        return false;
    }
    return RunMixer(std::string(kMixer) + kSet + kMaster + std::to_string(left) + "%" + "," + std::to_string(right) +
                    "%");
}

bool Speaker::Play(const StdString& path, int gapMicroseconds)
{
    if (m_pid != -1)
    {
        PrintDriverMessage(stderr, "Speaker: already in play\n");
        return false;
    }
    PlayerPlan plan;
    BuildPlan(plan, path, gapMicroseconds);
    const pid_t child = ::fork();
    if (child < 0)
    {
        m_pid = -1;
        PrintDriverMessage(stderr, "Speaker: error in play fork\n");
        return false;
    }
    if (child == 0)
    {
        RunPlayer(plan);
    }
    const std::string text = "In Parent Process: Own pid = " + std::to_string(::getpid()) +
                             " and Child pid = " + std::to_string(child) + "\n";
    PrintDriverMessage(stdout, text.c_str());
    m_pid = child;
    return true;
}
