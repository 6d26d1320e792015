#include "Frameworks/Messaging/MessageContainer.h"

#include "Frameworks/Messaging/MessageBase.h"

MessageContainer::~MessageContainer()
{
    for (MessageBase* message : m_messages)
    {
        delete message;
    }
}

void MessageContainer::AddMessage(MessageBase* message)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.push_back(message);
}

MessageBase* MessageContainer::RemoveMessage()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_messages.empty())
    {
        return nullptr;
    }
    MessageBase* message = m_messages.front();
    m_messages.pop_front();
    return message;
}
