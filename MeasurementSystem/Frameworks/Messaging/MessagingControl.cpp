/*
 * Looks up the threads registered for a command code or data type and posts a clone of the message
 * to each. The lookups return copies of the lists, so the map lock is free again before anything
 * is cloned or posted. A clone that reaches the router's own queue carries the delivered mark,
 * which stops it from being routed a second time. The name table filled by RegisterForCommand also
 * serves the addressing of messages by name.
 */
#include "Frameworks/Messaging/MessagingControl.h"

#include <algorithm>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/DataMessage.h"

MessagingControl::MessagingControl() : ThreadControl(Controller::MessagingControl)
{
    // The members are already built when this body runs, and the class is final, so the new thread
    // meets a complete object.
    StartThread();
}

MessagingControl::~MessagingControl() = default;

bool MessagingControl::Initialize()
{
    return InitializeAndRegister();
}

bool MessagingControl::RegisterForCommand(ThreadControl* thread, CommandType command)
{
    if (thread == nullptr)
    {
        return false;
    }
    const StdString name = thread->GetName();
    std::lock_guard<std::mutex> lock(m_mapLock);
    // Done ahead of the duplicate check, so a repeated registration still updates the thread
    // stored under the name, although it returns false.
    m_threadsByName[name] = thread;
    ThreadList& threads = m_commandSubscribers[command];
    if (std::find(threads.begin(), threads.end(), thread) != threads.end())
    {
        return false;
    }
    threads.push_back(thread);
    return true;
}

bool MessagingControl::RegisterForDataMessage(ThreadControl* thread, DataMessageType type)
{
    if (thread == nullptr)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mapLock);
    ThreadList& threads = m_dataSubscribers[type];
    if (std::find(threads.begin(), threads.end(), thread) != threads.end())
    {
        return false;
    }
    threads.push_back(thread);
    return true;
}

ThreadControl* MessagingControl::GetControllerByName(const StdString& name)
{
    std::lock_guard<std::mutex> lock(m_mapLock);
    const auto found = m_threadsByName.find(name);
    return found != m_threadsByName.end() ? found->second : nullptr;
}

MessagingControl::ThreadList MessagingControl::CommandSubscribers(int command)
{
    std::lock_guard<std::mutex> lock(m_mapLock);
    const auto found = m_commandSubscribers.find(command);
    return found != m_commandSubscribers.end() ? found->second : ThreadList();
}

MessagingControl::ThreadList MessagingControl::DataSubscribers(int type)
{
    std::lock_guard<std::mutex> lock(m_mapLock);
    const auto found = m_dataSubscribers.find(type);
    return found != m_dataSubscribers.end() ? found->second : ThreadList();
}

void MessagingControl::Deliver(const MessageBase& message, const ThreadList& threads)
{
    for (ThreadControl* thread : threads)
    {
        std::unique_ptr<MessageBase> copy(message.Clone());
        copy->MarkDeliveredCopy();
        // Only the destination changes, from the router to the subscriber; the clone keeps the
        // original source, so the receiver can tell who sent it.
        copy->SetDestination(thread);
        MessageBase::SendOrDelete(std::move(copy));
    }
}

bool MessagingControl::ProcessCommandMessage(CommandMessage* message)
{
    if (message->IsDeliveredCopy())
    {
        // The router's own copy of a command it routed (it is registered for every command): it follows
        // the state commands like every controller and ignores the rest.
        if (FollowStateCommand(message->GetCommand()))
        {
            SetWaitTimeout(-1);
        }
        return true;
    }
    Deliver(*message, CommandSubscribers(message->GetCommand()));
    return true;
}

bool MessagingControl::ProcessDataMessage(DataMessage* message)
{
    if (message->IsDeliveredCopy())
    {
        return true;
    }
    const ThreadList threads = DataSubscribers(message->GetDataType());
    if (message->GetDataType() == LOGGING_DATA_MESSAGE)
    {
        if (threads.empty())
        {
            // Holding a clone keeps the list independent of what becomes of the received message
            // after this returns.
            m_earlyLogMessages.emplace_back(message->Clone());
            return true;
        }
        // Arrival order is kept: with two texts held, the subscribers get the first, the second
        // and then the current one. Clearing the list afterwards keeps the held texts from being
        // delivered again.
        for (const std::unique_ptr<MessageBase>& held : m_earlyLogMessages)
        {
            Deliver(*held, threads);
        }
        m_earlyLogMessages.clear();
    }
    Deliver(*message, threads);
    return true;
}
