#include "Drivers/Speaker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Drivers/SysfsFile.h"

extern char** environ;

namespace
{
// "amixer set -q 'Output Mixer HiFi' unmute" and "amixer set -q Master 95%,95%", as the words a shell
// would have split; the player runs "aplay -q <path>" the same way.
const char* const kMixerProgram = "amixer";
const char* const kSetWords[] = {"set", "-q"};
const char* const kMasterControl = "Master";
const char* const kOutputMixerControl = "Output Mixer HiFi";
const char* const kPlayerProgram = "aplay";
const char* const kQuietOption = "-q";

// How often a player between two plays looks whether the program that started it is still there.
const long kParentCheckNanoseconds = 100000000L;
// The least pause after an attempt that did not play: a short gap with a tool that cannot be run would
// keep a processor busy with attempts.
const long kRetryNanoseconds = 100000000L;
const long kNanosecondsPerSecond = 1000000000L;
// How often a caller looks whether its mixer has ended.
const long kMixerCheckNanoseconds = 5000000L;

std::atomic<long long> g_mixerLimitMs{Speaker::kMixerTimeLimit.count()};

// Everything a child needs to run a tool, made before fork: after it, the child of a multi-threaded
// program may call nothing that allocates or locks. Built in place; the pointers refer to its own strings.
struct ToolRun
{
    ToolRun(const char* tool, const std::vector<std::string>& arguments) : words(arguments)
    {
        words.insert(words.begin(), tool);
        const char* searched = std::getenv("PATH");
        const std::string directories = searched != nullptr ? searched : "/bin:/usr/bin";
        size_t start = 0;
        for (;;)
        {
            const size_t end = directories.find(':', start);
            const std::string directory =
                directories.substr(start, end == std::string::npos ? std::string::npos : end - start);
            programs.push_back((directory.empty() ? std::string(".") : directory) + "/" + tool);
            if (end == std::string::npos)
            {
                break;
            }
            start = end + 1;
        }
        for (std::string& word : words)
        {
            argumentPointers.push_back(&word[0]);
        }
        argumentPointers.push_back(nullptr);
        notRunText = std::string("Speaker: ") + tool + " could not be run\n";
        const long limit = ::sysconf(_SC_OPEN_MAX);
        highestDescriptor = limit > 0 ? limit - 1 : 1023;
    }
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    // "<dir>/<tool>" for each directory of PATH, in order: execvp's search, done ahead.
    std::vector<std::string> programs;
    std::vector<std::string> words;
    std::vector<char*> argumentPointers;
    std::string notRunText;
    long highestDescriptor = 0;
};

struct PlayerPlan
{
    PlayerPlan(const StdString& path, int gapMicroseconds)
        : run(kPlayerProgram, {kQuietOption, path}), parent(::getpid())
    {
        const long gap = gapMicroseconds > 0 ? gapMicroseconds : 0;
        gapSeconds = gap / 1000000L;
        gapNanoseconds = (gap % 1000000L) * 1000L;
    }

    ToolRun run;
    pid_t parent;
    long gapSeconds = 0;
    long gapNanoseconds = 0;
};

// ---- children of the program: async-signal-safe calls only ----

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

// Every signal at its default action and none blocked, as a program started from a clean shell has
// them: the program ignores and blocks signals for its own reasons, and its launcher may have left it
// more (an ignored SIGTERM would keep a player from ever ending when asked).
void DefaultSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
    {
        if (signal != SIGKILL && signal != SIGSTOP)
        {
            // The C library's own signals refuse; they are none of the tool's business.
            ::sigaction(signal, &action, nullptr);
        }
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Runs the tool in this child. When it cannot be run, one byte goes to report if there is one (the
// caller then decides whether to say so), else its text to stderr.
[[noreturn]] void ExecTool(const ToolRun& run, int report)
{
    DefaultSignals();
    for (const std::string& program : run.programs)
    {
        ::execve(program.c_str(), run.argumentPointers.data(), environ);
    }
    if (report >= 0)
    {
        const char failed = 1;
        WriteAll(report, &failed, 1);
    }
    else
    {
        WriteText(STDERR_FILENO, run.notRunText.c_str());
    }
    ::_exit(127);
}

bool ParentHasGone(const PlayerPlan& plan)
{
    return ::getppid() != plan.parent;
}

enum class PlayOutcome
{
    Played,
    ToolNotRun,
    NoChild,
};

// One play of the sound, in the player's process group.
PlayOutcome PlayOnce(const PlayerPlan& plan)
{
    // Closed by the exec that succeeds; a byte on it tells that none did.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
    {
        report[0] = -1;
        report[1] = -1;
    }
    const pid_t tool = ::fork();
    if (tool < 0)
    {
        if (report[0] >= 0)
        {
            ::close(report[0]);
            ::close(report[1]);
        }
        WriteText(STDERR_FILENO, "Speaker: error in player\n");
        return PlayOutcome::NoChild;
    }
    if (tool == 0)
    {
        if (report[0] >= 0)
        {
            ::close(report[0]);
        }
        ExecTool(plan.run, report[1]);
    }
    bool notRun = false;
    if (report[0] >= 0)
    {
        ::close(report[1]);
        char failed = 0;
        ssize_t got;
        while ((got = ::read(report[0], &failed, 1)) < 0 && errno == EINTR)
        {
        }
        notRun = got == 1;
        ::close(report[0]);
    }
    int status = 0;
    while (::waitpid(tool, &status, 0) < 0 && errno == EINTR)
    {
    }
    // Without the pipe: the exit status that a tool which could not be run leaves.
    if (report[0] < 0)
    {
        notRun = WIFEXITED(status) && WEXITSTATUS(status) == 127;
    }
    return notRun ? PlayOutcome::ToolNotRun : PlayOutcome::Played;
}

// The gap between two plays, at least the retry pause after one that did not play; cut short when the
// program has gone.
void PauseBetweenPlays(const PlayerPlan& plan, bool played)
{
    const bool retry = !played && plan.gapSeconds == 0 && plan.gapNanoseconds < kRetryNanoseconds;
    struct timespec deadline;
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += plan.gapSeconds;
    deadline.tv_nsec += retry ? kRetryNanoseconds : plan.gapNanoseconds;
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
    // The parent makes the group too; whichever comes first, Stop finds it.
    ::setpgid(0, 0);
    DefaultSignals();
    // The player's own texts must not end it when the program's output has no reader left; the tools
    // get the default again.
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    CloseDescriptorsAbove2(plan.run.highestDescriptor);

    char text[128];
    size_t length = 0;
    text[0] = '\0';
    Append(text, sizeof text, length, "In Child Process: Own pid = ");
    AppendNumber(text, sizeof text, length, ::getpid());
    Append(text, sizeof text, length, " and Parent pid = ");
    AppendNumber(text, sizeof text, length, ::getppid());
    Append(text, sizeof text, length, "\n");
    WriteAll(STDOUT_FILENO, text, length);

    // Said once for this play request; the attempts go on at the gap, in case the tool comes back.
    bool toldNotRun = false;
    for (;;)
    {
        const PlayOutcome outcome = PlayOnce(plan);
        if (outcome == PlayOutcome::ToolNotRun && !toldNotRun)
        {
            WriteText(STDERR_FILENO, plan.run.notRunText.c_str());
            toldNotRun = true;
        }
        if (ParentHasGone(plan))
        {
            ::_exit(0);
        }
        PauseBetweenPlays(plan, outcome == PlayOutcome::Played);
        if (ParentHasGone(plan))
        {
            ::_exit(0);
        }
    }
}

// ---- the program's side ----

// Whether limitMs have passed since start.
bool TimeIsUp(const struct timespec& start, long long limitMs)
{
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long elapsedMs = static_cast<long long>(now.tv_sec - start.tv_sec) * 1000LL +
                                (now.tv_nsec - start.tv_nsec) / 1000000L;
    return elapsedMs >= limitMs;
}

void Reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

// Runs the mixer with words as its arguments and waits, within the limit, for it to end. Its exit
// status is not looked at.
bool RunMixer(const std::vector<std::string>& words)
{
    const ToolRun run(kMixerProgram, words);
    struct timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);

    const pid_t mixer = ::fork();
    if (mixer < 0)
    {
        return false;
    }
    if (mixer == 0)
    {
        ::setpgid(0, 0);
        CloseDescriptorsAbove2(run.highestDescriptor);
        ExecTool(run, -1);
    }
    ::setpgid(mixer, mixer);
    for (;;)
    {
        int status = 0;
        const pid_t ended = ::waitpid(mixer, &status, WNOHANG);
        // ECHILD: the child was reaped for us, as when SIGCHLD is ignored.
        if (ended == mixer || (ended < 0 && errno != EINTR))
        {
            return true;
        }
        // The limit in force now: a test may set it while the mixer runs.
        if (ended == 0 && TimeIsUp(start, g_mixerLimitMs.load()))
        {
            // The mixer and whatever it started.
            ::kill(-mixer, SIGKILL);
            Reap(mixer);
            PrintDriverMessage(stderr, "Speaker: amixer did not end in time\n");
            return false;
        }
        const struct timespec pause = {0, kMixerCheckNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
}

std::vector<std::string> MixerSet(const char* control, const std::string& value)
{
    std::vector<std::string> words(std::begin(kSetWords), std::end(kSetWords));
    words.push_back(control);
    words.push_back(value);
    return words;
}
}  // namespace

Speaker::Speaker() : m_pid(-1)
{
}

Speaker::~Speaker()
{
    Stop();
}

void Speaker::SetMixerTimeLimit(std::chrono::milliseconds limit)
{
    g_mixerLimitMs = limit.count() > 0 ? limit.count() : kMixerTimeLimit.count();
}

void Speaker::SignalPlayerGroup(pid_t player, int signal)
{
    // Never -1 or 0 as a group: that would be every process, or the program's own group.
    if (player > 1)
    {
        ::kill(-player, signal);
    }
}

bool Speaker::Unmute(bool on)
{
    return RunMixer(MixerSet(kOutputMixerControl, on ? "unmute" : "mute"));
}

bool Speaker::SetVolume(int left, int right)
{
    if (left < 0 || left > 100 || right < 0 || right > 100)
    {
        return false;
    }
    return RunMixer(MixerSet(kMasterControl, std::to_string(left) + "%" + "," + std::to_string(right) + "%"));
}

bool Speaker::Play(const StdString& path, int gapMicroseconds)
{
    if (m_pid != -1)
    {
        PrintDriverMessage(stderr, "Speaker: already in play\n");
        return false;
    }
    const PlayerPlan plan(path, gapMicroseconds);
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
    // Before anyone can stop it: the group is what Stop signals.
    ::setpgid(child, child);
    const std::string text = "In Parent Process: Own pid = " + std::to_string(::getpid()) +
                             " and Child pid = " + std::to_string(child) + "\n";
    PrintDriverMessage(stdout, text.c_str());
    m_pid = child;
    return true;
}
