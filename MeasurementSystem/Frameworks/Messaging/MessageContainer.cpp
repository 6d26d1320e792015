/*
 * Appends at the back and takes from the front under one lock, so threads can add and take
 * concurrently while each message keeps a single owner.
 */
#include "Frameworks/Messaging/MessageContainer.h"

MessageContainer::~MessageContainer() = default;

void MessageContainer::AddMessage(std::unique_ptr<MessageBase> message)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.push_back(std::move(message));
}

std::unique_ptr<MessageBase> MessageContainer::TakeMessage()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_messages.empty())
    {
        return nullptr;
    }
    std::unique_ptr<MessageBase> message = std::move(m_messages.front());
    m_messages.pop_front();
    return message;
}
