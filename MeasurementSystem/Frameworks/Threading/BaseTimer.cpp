#include "Frameworks/Threading/BaseTimer.h"

#include <chrono>

BaseTimer::BaseTimer() : m_shared(std::make_shared<Shared>())
{
}

BaseTimer::~BaseTimer()
{
    Stop();
}

void BaseTimer::SetTimeout(unsigned milliseconds)
{
    timespec span{};
    span.tv_sec = static_cast<time_t>(milliseconds / 1000);
    span.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    std::lock_guard<std::mutex> lock(m_settingsLock);
    m_timeout = milliseconds;
    m_duration.SetTime(span);
}

unsigned BaseTimer::GetTimeout() const
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return m_timeout;
}

TimeInfo BaseTimer::GetDuration() const
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return m_duration;
}

bool BaseTimer::Initialize()
{
    // Several threads of one timer may start at once; the base stores what it reads in the object.
    std::lock_guard<std::mutex> lock(m_settingsLock);
    ThreadBase::Initialize();
    return true;
}

bool BaseTimer::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        if (m_shared->stopping)
        {
            return false;
        }
        // Counted before the thread exists, so that Stop cannot miss a thread that has not run yet.
        ++m_shared->threads;
    }
    m_cancelled = false;
    const bool created = CreateThread();
    // Timer threads are never joined; detached, each releases its resources when it ends.
    Detach();
    if (!created)
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        --m_shared->threads;
        m_shared->changed.notify_all();
    }
    return created;
}

void BaseTimer::Kill()
{
    m_cancelled = true;
}

void BaseTimer::Stop()
{
    std::unique_lock<std::mutex> lock(m_shared->lock);
    m_shared->stopping = true;
    m_shared->changed.notify_all();
    m_shared->changed.wait(lock, [this] { return m_shared->threads == 0; });
}

bool BaseTimer::WaitForThreads(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(m_shared->lock);
    return m_shared->changed.wait_for(lock, bound, [this] { return m_shared->threads == 0; });
}

void* BaseTimer::Run()
{
    // Stop waits for this thread's count, so the timer lives at least until the count is given back;
    // the shared part keeps the lock valid for that last step.
    const std::shared_ptr<Shared> shared = m_shared;
    if (Initialize())
    {
        const TimeInfo duration = GetDuration();
        const auto span =
            std::chrono::seconds(duration.GetSeconds()) + std::chrono::nanoseconds(duration.GetNanoseconds());
        bool stopping = false;
        {
            std::unique_lock<std::mutex> lock(shared->lock);
            stopping = shared->changed.wait_for(lock, span, [&shared] { return shared->stopping; });
        }
        if (!stopping && !m_cancelled)
        {
            OnTimerExpired();
        }
    }
    std::lock_guard<std::mutex> lock(shared->lock);
    // From here on the timer may be destroyed at any moment: nothing of it is touched again.
    --shared->threads;
    shared->changed.notify_all();
    return nullptr;
}

int BaseTimer::Exit()
{
    pthread_exit(nullptr);
}
