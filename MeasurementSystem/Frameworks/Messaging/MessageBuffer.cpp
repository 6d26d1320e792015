/*
 * Joins the locked message list to a semaphore, so that a thread can sleep until a message is
 * queued or a timeout passes.
 */
#include "Frameworks/Messaging/MessageBuffer.h"

#include <cerrno>

namespace
{
constexpr long kNanosecondsPerSecond = 1000000000L;
}

MessageBuffer::MessageBuffer(const StdString& threadName) : m_name(threadName + "_MessageBuffer")
{
    sem_init(&m_messageCount, 0, 0);
}

MessageBuffer::~MessageBuffer()
{
    sem_destroy(&m_messageCount);
}

void MessageBuffer::Post(std::unique_ptr<MessageBase> message)
{
    // The list comes first: a thread woken by the semaphore must find the message already there.
    AddMessage(std::move(message));
    sem_post(&m_messageCount);
}

std::unique_ptr<MessageBase> MessageBuffer::WaitForMessage(int timeoutMs)
{
    m_lastError = 0;
    if (Wait(timeoutMs) != 0)
    {
        // Saved at once, before another call can change errno.
        m_lastError = errno;
        return nullptr;
    }
    return TakeMessage();
}

int MessageBuffer::Wait(int timeoutMs)
{
    if (timeoutMs == -1)
    {
        return sem_wait(&m_messageCount);
    }
    const timespec deadline = ComputeDeadline(timeoutMs);
    return sem_timedwait(&m_messageCount, &deadline);
}

timespec MessageBuffer::ComputeDeadline(int timeoutMs)
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    if (timeoutMs < 0)
    {
        timeoutMs = 0;
    }
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // sem_timedwait rejects a full second of nanoseconds. With 900000000 ns on the clock, 1200 ms
    // gives 1100000000, carried to 100000000.
    if (deadline.tv_nsec >= kNanosecondsPerSecond)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= kNanosecondsPerSecond;
    }
    return deadline;
}
