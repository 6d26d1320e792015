#include "Frameworks/Threading/ThreadBase.h"

#include <sched.h>

#include <atomic>

#include "Frameworks/Messaging/MessageController.h"

namespace
{
std::atomic<ThreadBase::CreateFunction> g_create{nullptr};
}

void ThreadBase::SetCreateFunction(CreateFunction create)
{
    g_create.store(create);
}

bool ThreadBase::CreateThread()
{
    if (pthread_attr_init(&m_threadAttributes) != 0)
    {
        return false;
    }
    CreateFunction create = g_create.load();
    if (create == nullptr)
    {
        create = pthread_create;
    }
    const int error = create(&m_threadId, &m_threadAttributes, &ThreadBase::ThreadEntry, this);
    // The attributes only shape the creation; the thread never reads them, so they go now rather
    // than racing between Exit in the thread and Detach in the creator.
    pthread_attr_destroy(&m_threadAttributes);
    if (error != 0)
    {
        // pthread_create may have written the id before failing.
        m_threadId = 0;
        StdString text;
        text.Format("ThreadBase::CreateThread  Unable to create Thread with error code = %d", error);
        MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::MeasurementEngine);
        return false;
    }
    return true;
}

void* ThreadBase::ThreadEntry(void* object)
{
    return static_cast<ThreadBase*>(object)->Run();
}

int ThreadBase::Exit()
{
    return 0;
}

bool ThreadBase::Initialize()
{
    int policy = SCHED_OTHER;
    sched_param parameters{};
    if (pthread_getschedparam(pthread_self(), &policy, &parameters) != 0)
    {
        policy = SCHED_OTHER;
    }
    m_maxPriority = sched_get_priority_max(policy);
    return true;
}

void ThreadBase::Detach()
{
    if (m_threadId != 0)
    {
        pthread_detach(m_threadId);
        m_threadId = 0;
    }
}

bool ThreadBase::Join()
{
    if (m_threadId == 0)
    {
        return false;
    }
    const pthread_t id = m_threadId;
    m_threadId = 0;
    return pthread_join(id, nullptr) == 0;
}

int ThreadBase::SetPriority(int priority)
{
    m_priority = (priority == -1) ? m_maxPriority : priority;
    // Called by the thread itself (the measurement cycle raises its own priority).
    return pthread_setschedprio(pthread_self(), m_priority);
}
