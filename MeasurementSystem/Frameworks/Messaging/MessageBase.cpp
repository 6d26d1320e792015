/*
 * Addresses messages and hands them to the queue of their destination, and keeps two process-wide
 * values: the router pointer and the count of live messages. Addressing by name or id looks the
 * thread up through the router, while a thread given by pointer needs no router. Both send forms
 * end in SendOrDelete, which raises the send count and posts in the caller's thread.
 */
#include "Frameworks/Messaging/MessageBase.h"

#include <atomic>

#include "Frameworks/Messaging/MessagingControl.h"
#include "Frameworks/Threading/ThreadControl.h"

namespace
{
std::atomic<MessagingControl*> g_router{nullptr};
std::atomic<long> g_liveMessages{0};
}  // namespace

MessageBase::MessageBase()
{
    g_liveMessages.fetch_add(1, std::memory_order_relaxed);
}

MessageBase::MessageBase(const MessageBase& other)
    : m_isCommand(other.m_isCommand),
      m_destination(other.m_destination),
      m_source(other.m_source),
      m_sendCount(other.m_sendCount),
      m_timeStamp(other.m_timeStamp)
{
    // A clone is counted too, because its destructor subtracts one like that of any other message.
    g_liveMessages.fetch_add(1, std::memory_order_relaxed);
}

MessageBase::~MessageBase()
{
    // Release: a thread that reads the count back where it was also sees what was done with the
    // messages before they were deleted.
    g_liveMessages.fetch_sub(1, std::memory_order_release);
}

bool MessageBase::SetMessagingControl(MessagingControl* router)
{
    g_router.store(router);
    return router != nullptr;
}

MessagingControl* MessageBase::GetMessagingControl()
{
    return g_router.load();
}

long MessageBase::GetLiveCount()
{
    return g_liveMessages.load();
}

void MessageBase::SetDestination(ThreadControl* destination)
{
    m_destination = destination;
    if (destination != nullptr)
    {
        m_destinationName = destination->GetName();
    }
}

void MessageBase::SetDestinationByName(const StdString& name)
{
    m_destinationName = name;
    // Without a router only the name changes; the thread pointer stays as it was.
    if (MessagingControl* router = GetMessagingControl())
    {
        // For an unknown name this passes null, which clears the pointer and leaves the name
        // stored above.
        SetDestination(router->GetControllerByName(name));
    }
}

void MessageBase::SetDestinationById(ControllerType id)
{
    SetDestinationByName(GetControllerName(id));
}

void MessageBase::SetSource(ThreadControl* source)
{
    m_source = source;
    if (source != nullptr)
    {
        m_sourceName = source->GetName();
    }
}

void MessageBase::SetSourceByName(const StdString& name)
{
    m_sourceName = name;
    if (MessagingControl* router = GetMessagingControl())
    {
        SetSource(router->GetControllerByName(name));
    }
}

void MessageBase::SetSourceById(int id)
{
    // The id indexes ControllerNames below, so it must be in range first; -1, for example, ends up
    // as the router's own entry.
    if (id < 0 || id >= kControllerCount)
    {
        id = Controller::MessagingControl;
    }
    m_sourceName = ControllerNames[id];
    MessagingControl* router = GetMessagingControl();
    m_source = (router != nullptr) ? router->GetControllerByName(m_sourceName) : nullptr;
}

void MessageBase::AddressStraightTo(ControllerType controller)
{
    SetDestinationById(controller);
    SetSourceById(controller);
}

void MessageBase::Copy(const MessageBase& other)
{
    m_isCommand = other.m_isCommand;
    m_sendCount = other.m_sendCount;
    m_timeStamp = other.m_timeStamp;
    m_source = other.m_source;
    m_destination = other.m_destination;
}

bool MessageBase::Send()
{
    // Checked before the message is wrapped, since SendOrDelete would delete it on failure, while
    // here the caller has to keep it.
    if (m_source == nullptr || m_destination == nullptr)
    {
        return false;
    }
    return SendOrDelete(std::unique_ptr<MessageBase>(this));
}

bool MessageBase::SendOrDelete(std::unique_ptr<MessageBase> message)
{
    if (message == nullptr || message->m_source == nullptr || message->m_destination == nullptr)
    {
        return false;
    }
    ++message->m_sendCount;
    // Read before the move: afterwards the pointer is empty, and the receiving thread may already
    // have deleted the message.
    ThreadControl* destination = message->m_destination;
    destination->PostMessage(std::move(message));
    return true;
}
