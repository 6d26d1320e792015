#ifndef FRAMEWORKS_MESSAGING_MESSAGECONTAINER_H
#define FRAMEWORKS_MESSAGING_MESSAGECONTAINER_H

#include <deque>
#include <mutex>

class MessageBase;

// A locked first-in first-out list of messages. It owns what it holds: destroying it deletes every
// message still listed.
class MessageContainer
{
public:
    MessageContainer() = default;
    MessageContainer(const MessageContainer&) = delete;
    MessageContainer& operator=(const MessageContainer&) = delete;
    virtual ~MessageContainer();

    void AddMessage(MessageBase* message);
    // The front message, or null when the list is empty.
    MessageBase* RemoveMessage();

private:
    std::deque<MessageBase*> m_messages;
    std::mutex m_lock;
};

#endif
