#ifndef FRAMEWORKS_IPC_NETWORKING_STOPSIGNAL_H
#define FRAMEWORKS_IPC_NETWORKING_STOPSIGNAL_H

#include <atomic>

// A one-way stop request that wakes whoever waits on it: a pause, or a poll that includes its descriptor
// (a pending connect). Raised from any thread, once for good.
class StopSignal
{
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise();
    bool IsRaised() const { return m_raised.load(); }

    // Waits until the signal is raised or milliseconds have passed (-1: for ever); true when raised.
    bool Wait(int milliseconds) const;
    // Waits until fd shows one of events, the signal is raised or milliseconds have passed (-1: for
    // ever). Returns poll's revents for fd, 0 when it was not ready; the caller checks IsRaised.
    short WaitForDescriptor(int fd, short events, int milliseconds) const;
    // Waits until this signal or other is raised; true when this one is.
    bool WaitForEither(const StopSignal& other) const;

private:
    std::atomic<bool> m_raised{false};
    int m_eventDescriptor = -1;
};

#endif
