#include "Frameworks/Messaging/MessagingControl.h"

#include <algorithm>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/DataMessage.h"

MessagingControl::MessagingControl()
{
    SetName(ControllerNames[Controller::MessagingControl]);
    if (!CreateThread())
    {
        Detach();
    }
}

MessagingControl::~MessagingControl()
{
    for (MessageBase* message : m_earlyLogMessages)
    {
        delete message;
    }
}

bool MessagingControl::Initialize()
{
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    if (!ThreadControl::Initialize())
    {
        return false;
    }
    DoRegistration();
    return true;
}

bool MessagingControl::RegisterForCommand(ThreadControl* thread, CommandType command)
{
    if (thread == nullptr)
    {
        return false;
    }
    const StdString name = thread->GetName();
    std::lock_guard<std::mutex> lock(m_mapLock);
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
        MessageBase* copy = message.Clone();
        copy->SetDestination(thread);
        if (!copy->Send())
        {
            delete copy;
        }
    }
}

bool MessagingControl::ProcessCommandMessage(CommandMessage* message)
{
    if (message->GetSendCount() > 1)
    {
        // The router's own copy of a command it routed: it follows the state commands like every
        // controller and ignores the rest.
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
    if (message->GetSendCount() > 1)
    {
        return true;
    }
    const ThreadList threads = DataSubscribers(message->GetDataType());
    if (message->GetDataType() == LOGGING_DATA_MESSAGE)
    {
        if (threads.empty())
        {
            m_earlyLogMessages.push_back(message->Clone());
            return true;
        }
        for (MessageBase* held : m_earlyLogMessages)
        {
            Deliver(*held, threads);
            delete held;
        }
        m_earlyLogMessages.clear();
    }
    Deliver(*message, threads);
    return true;
}

bool MessagingControl::ProcessTimeOut()
{
    Log("Processing TimeOut for - " + GetName(), DEBUG_LOG_LEVEL);
    return true;
}
