#include "Drivers/GPIO.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

#include "Drivers/Delay.h"
#include "Drivers/SysfsFile.h"
#include "Platform/Platform.h"

namespace
{
const char* const kGpioFolder = "/sys/class/gpio/";
const char* const kEdgeNames[] = {"none", "rising", "falling", "both"};
// How long an edge wait goes without looking whether the driver waits were stopped.
constexpr std::chrono::milliseconds kEdgeWaitSlice(100);

// Lines owned by live objects of this process. The kernel cannot tell who exported a line: a line found
// exported is taken over unless a live object owns it, and an object that was refused its line must not
// release it while the owner still drives it (a running pump, a lit LED).
class ClaimedLines
{
public:
    // False when a live object already owns the line.
    bool TryClaim(int number)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_numbers.insert(number).second;
    }
    void Release(int number)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_numbers.erase(number);
    }
    bool IsClaimed(int number)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_numbers.count(number) != 0;
    }

private:
    std::mutex m_lock;
    std::set<int> m_numbers;
};

ClaimedLines& Claims()
{
    static ClaimedLines claims;
    return claims;
}

bool PinInRange(int port, int pin)
{
    return port >= 0 && pin >= 0 && pin < Board::kPinsPerPort;
}
}  // namespace

GPIO::GPIO(int port, int pin) : m_pin(pin), m_port(port)
{
    if (!PinInRange(port, pin))
    {
        PrintDriverMessage(stdout, "wrong gpio pin");
        m_rejected = true;
        return;
    }
    m_valid = Export();
    if (m_valid)
    {
        m_valid = Configure(kInput, kNoEdge);
    }
}

GPIO::GPIO(int port, int pin, int direction, int edge) : m_pin(pin), m_port(port)
{
    if (!PinInRange(port, pin))
    {
        PrintDriverMessage(stderr, "wrong gpio pin");
        m_rejected = true;
        return;
    }
    m_valid = Export();
    if (m_valid)
    {
        m_valid = Configure(direction, edge);
    }
}

GPIO::~GPIO()
{
    if (m_rejected || (!m_claimed && Claims().IsClaimed(Number())))
    {
        return;
    }
    m_valid = Unexport();
}

StdString GPIO::GetPath() const
{
    StdString path(kGpioFolder);
    path += "pio";
    path += static_cast<char>('A' + m_port);
    path += std::to_string(m_pin);
    return path;
}

bool GPIO::IsExported() const
{
    return SysfsFile::DirectoryExists(GetPath());
}

bool GPIO::Export()
{
    // Claimed before the kernel is asked, so that two objects of this process never both own the line.
    if (!Claims().TryClaim(Number()))
    {
        PrintDriverMessage(stderr, "already used\n");
        return false;
    }
    if (IsExported())
    {
        // Exported, though by no live object: left by a run that ended without releasing it (a kill, a
        // crash). Taken over without the interrupt that run may have armed, as an export leaves a line: the
        // kernel refuses an armed line as an output.
        PrintDriverMessage(stderr, "already used\n");
        if (!SetEdge(kNoEdge))
        {
            Claims().Release(Number());
            return false;
        }
    }
    else if (SysfsFile::Write(StdString(kGpioFolder) + "export", std::to_string(Number())) != SysfsFile::Done)
    {
        Claims().Release(Number());
        PrintDriverMessage(stderr, "unable to lock a gpio\n");
        return false;
    }
    m_claimed = true;
    return true;
}

bool GPIO::Unexport()
{
    if (m_claimed)
    {
        m_claimed = false;
        Claims().Release(Number());
    }
    if (!IsExported())
    {
        PrintDriverMessage(stderr, "not used yet\n");
        return false;
    }
    if (SysfsFile::Write(StdString(kGpioFolder) + "unexport", std::to_string(Number())) != SysfsFile::Done)
    {
        PrintDriverMessage(stderr, "unable to release a gpio\n");
        return false;
    }
    return true;
}

bool GPIO::CheckLocked() const
{
    if (!IsExported())
    {
        PrintDriverMessage(stderr, "not locked yet\n");
        return false;
    }
    return true;
}

bool GPIO::SetDirection(int direction)
{
    if (!CheckLocked())
    {
        return false;
    }
    if (SysfsFile::Write(GetPath() + "/direction", direction == kOutput ? "out" : "in") != SysfsFile::Done)
    {
        PrintDriverMessage(stderr, "unable to set the gpio mode\n");
        return false;
    }
    m_direction = direction;
    return true;
}

bool GPIO::SetEdge(int edge)
{
    if (!CheckLocked())
    {
        return false;
    }
    const char* name = edge >= kNoEdge && edge <= kBothEdges ? kEdgeNames[edge] : kEdgeNames[kNoEdge];
    if (SysfsFile::Write(GetPath() + "/edge", name) != SysfsFile::Done)
    {
        PrintDriverMessage(stderr, "unable to set the gpio trigger\n");
        return false;
    }
    m_edge = edge;
    return true;
}

bool GPIO::Configure(int direction, int edge)
{
    if (!SetDirection(direction))
    {
        return false;
    }
    // Plain inputs and outputs never interrupt.
    return SetEdge(direction == kInput || direction == kOutput ? kNoEdge : edge);
}

int GPIO::GetValue()
{
    if (!CheckLocked())
    {
        return kUnreadable;
    }
    StdString word;
    if (!SysfsFile::ReadWord(GetPath() + "/value", word))
    {
        return kLow;
    }
    return word == "1" ? kHigh : kLow;
}

bool GPIO::SetValue(int value)
{
    if (m_direction != kOutput)
    {
        return false;
    }
    if (!CheckLocked())
    {
        return false;
    }
    if (SysfsFile::Write(GetPath() + "/value", value == kHigh ? "1" : "0") != SysfsFile::Done)
    {
        PrintDriverMessage(stderr, "unable to set the gpio value\n");
        return false;
    }
    return true;
}

int GPIO::WaitForEdge(int timeoutMs)
{
    if (m_direction == kInput || m_direction == kOutput)
    {
        return GetValue();
    }
    if (!CheckLocked())
    {
        return kUnreadable;
    }
    Platform& platform = Platform::Get();
    const int fd = platform.Open(GetPath() + "/value", O_RDONLY);
    if (fd < 0)
    {
        return kUnreadable;
    }
    char level[2];
    // Reading the value clears an edge that is already pending.
    platform.Seek(fd, 0, SEEK_SET);
    platform.Read(fd, level, sizeof(level));

    // Polled in slices, so that a stop of the driver waits ends the wait within one. The value is not read
    // between slices, and the kernel keeps an edge pending until it is, so no edge falls between two.
    const bool forever = timeoutMs < 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    int result;
    struct pollfd watch = {fd, POLLPRI, 0};
    int polled = 0;
    while (!DelaysStopped())
    {
        std::chrono::milliseconds slice = kEdgeWaitSlice;
        if (!forever)
        {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
            {
                break;
            }
            slice = std::min(slice, left);
        }
        watch.revents = 0;
        polled = platform.Poll(&watch, 1, static_cast<int>(slice.count()));
        if (polled != 0)
        {
            break;
        }
    }
    if (polled <= 0)
    {
        result = kTimedOut;
    }
    else if ((watch.revents & POLLPRI) != 0)
    {
        platform.Seek(fd, 0, SEEK_SET);
        const ssize_t n = platform.Read(fd, level, sizeof(level));
        result = n <= 0 ? kUnreadable : (level[0] == '0' ? kLow : kHigh);
    }
    else
    {
        result = kUnreadable;
    }
    platform.Close(fd);
    return result;
}
