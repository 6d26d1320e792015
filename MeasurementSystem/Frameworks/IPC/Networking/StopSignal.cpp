#include "Frameworks/IPC/Networking/StopSignal.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace
{
// Without an event descriptor (none left) waits are cut into slices this long, checking the flag.
constexpr int kSliceMilliseconds = 50;
}  // namespace

StopSignal::StopSignal() : m_eventDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

StopSignal::~StopSignal()
{
    if (m_eventDescriptor >= 0)
    {
        close(m_eventDescriptor);
    }
}

void StopSignal::Raise()
{
    m_raised = true;
    if (m_eventDescriptor >= 0)
    {
        const uint64_t one = 1;
        // The counter only ever needs to be non-zero; a full counter is as good as a written one.
        (void)!write(m_eventDescriptor, &one, sizeof one);
    }
}

bool StopSignal::Wait(int milliseconds) const
{
    WaitForDescriptor(-1, 0, milliseconds);
    return IsRaised();
}

short StopSignal::WaitForDescriptor(int fd, short events, int milliseconds) const
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    while (!IsRaised())
    {
        int timeout = -1;
        if (milliseconds >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
            {
                return 0;
            }
            // Rounded up, so that a wait never ends before its time.
            timeout = static_cast<int>(left) + 1;
        }
        if (m_eventDescriptor < 0 && (timeout < 0 || timeout > kSliceMilliseconds))
        {
            timeout = kSliceMilliseconds;
        }
        pollfd descriptors[2] = {{fd, events, 0}, {m_eventDescriptor, POLLIN, 0}};
        const int ready = poll(descriptors, 2, timeout);
        if (ready < 0 && errno != EINTR)
        {
            return POLLERR;
        }
        if (ready > 0 && descriptors[0].revents != 0)
        {
            return descriptors[0].revents;
        }
    }
    return 0;
}

bool StopSignal::WaitForEither(const StopSignal& other) const
{
    while (!IsRaised() && !other.IsRaised())
    {
        // Without both event descriptors the flags are checked slice by slice.
        const int timeout = (m_eventDescriptor < 0 || other.m_eventDescriptor < 0) ? kSliceMilliseconds : -1;
        pollfd descriptors[2] = {{m_eventDescriptor, POLLIN, 0}, {other.m_eventDescriptor, POLLIN, 0}};
        if (poll(descriptors, 2, timeout) < 0 && errno != EINTR)
        {
            break;
        }
    }
    return IsRaised();
}
