#ifndef FRAMEWORKS_THREADING_THREADBASE_H
#define FRAMEWORKS_THREADING_THREADBASE_H

#include <pthread.h>

#include <atomic>

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/SystemTypes.h"

// Base of every thread object: one POSIX thread, its name, priority and state. A concrete class sets
// its fields in its constructor and calls CreateThread as the constructor's last step; the new thread
// runs Run. The creator joins the thread (Join) and then deletes the object.
class ThreadBase
{
public:
    using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

    ThreadBase() = default;
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;
    virtual ~ThreadBase() = default;

    virtual void* Run() = 0;
    virtual void Kill() = 0;
    virtual int Exit();
    virtual bool Initialize();
    virtual void ChangeState(SystemState state) { m_state = state; }

    bool CreateThread();
    // Detaches a created thread; does nothing when there is none (id 0).
    void Detach();
    // Joins a created thread once and forgets its id; does nothing when there is none.
    bool Join();

    StdString GetName() const { return m_name; }
    void SetName(const StdString& name) { m_name = name; }
    SystemState GetState() const { return static_cast<SystemState>(m_state.load()); }
    pthread_t GetThreadId() const { return m_threadId; }
    void SetThreadId(pthread_t id) { m_threadId = id; }
    int GetPriority() const { return m_priority; }
    int GetMaxPriority() const { return m_maxPriority; }
    // -1 means the highest priority of the thread's policy. Returns pthread_setschedprio's result.
    int SetPriority(int priority);

    // The thread-creation call used by every CreateThread; tests replace it to provoke failures.
    // Null restores pthread_create.
    static void SetCreateFunction(CreateFunction create);

protected:
    static void* ThreadEntry(void* object);

    int m_maxPriority = 0;
    StdString m_name;
    int m_priority = 0;
    std::atomic<int> m_state{INITIALIZING_STATE};
    pthread_t m_threadId = 0;
    pthread_attr_t m_threadAttributes{};
};

#endif
