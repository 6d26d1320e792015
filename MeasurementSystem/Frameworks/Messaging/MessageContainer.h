#ifndef FRAMEWORKS_MESSAGING_MESSAGECONTAINER_H
#define FRAMEWORKS_MESSAGING_MESSAGECONTAINER_H

#include <deque>
#include <memory>
#include <mutex>

#include "Frameworks/Messaging/MessageBase.h"

// A locked first-in first-out list of messages. It owns what it holds: destroying it deletes every
// message still listed.
class MessageContainer
{
public:
    MessageContainer() = default;
    MessageContainer(const MessageContainer&) = delete;
    MessageContainer& operator=(const MessageContainer&) = delete;
    virtual ~MessageContainer();

    void AddMessage(std::unique_ptr<MessageBase> message);
    // The front message, or null when the list is empty.
    std::unique_ptr<MessageBase> TakeMessage();

    // The raw-pointer forms: AddMessage takes the message over; the caller owns what RemoveMessage gives.
    void AddMessage(MessageBase* message) { AddMessage(std::unique_ptr<MessageBase>(message)); }
    MessageBase* RemoveMessage() { return TakeMessage().release(); }

private:
    std::deque<std::unique_ptr<MessageBase>> m_messages;
    std::mutex m_lock;
};

#endif
