#ifndef FRAMEWORKS_MESSAGING_MESSAGEBUFFER_H
#define FRAMEWORKS_MESSAGING_MESSAGEBUFFER_H

#include <semaphore.h>
#include <time.h>

#include "Frameworks/Messaging/MessageContainer.h"
#include "Frameworks/Utilities/StdString.h"

// A controller thread's queue: the message list plus a counting semaphore, posted once per queued
// message, that the owning thread waits on.
class MessageBuffer : public MessageContainer
{
public:
    explicit MessageBuffer(const StdString& threadName);
    ~MessageBuffer() override;

    // Queues the message and wakes the owner.
    void Post(std::unique_ptr<MessageBase> message);
    // Waits (timeout in ms, -1 for ever) and takes the front message. Null when the wait failed (the
    // error number is kept for GetLastError) and also when it succeeded on an empty list.
    std::unique_ptr<MessageBase> WaitForMessage(int timeoutMs);

    // The raw-pointer forms of Post (which takes the message over) and WaitForMessage (whose message the
    // caller owns).
    void Post(MessageBase* message) { Post(std::unique_ptr<MessageBase>(message)); }
    MessageBase* GetMessage(int timeoutMs) { return WaitForMessage(timeoutMs).release(); }
    // 0 on success; -1 with errno set on failure (ETIMEDOUT, EINTR).
    int Wait(int timeoutMs);
    int GetLastError() const { return m_lastError; }
    const StdString& GetName() const { return m_name; }

    // The current real-time clock plus the timeout, nanoseconds kept below one second.
    static timespec ComputeDeadline(int timeoutMs);

private:
    sem_t m_messageCount;
    StdString m_name;
    int m_lastError = 0;
};

#endif
