/*
 * Counts the credits that are out under one lock: Take waits until m_inUse is below m_limit, and
 * the destructor of the Credit it hands out calls Return, which lowers the count and wakes the
 * waiters.
 */
#include "System/TestInterface/FrameCredits.h"

std::shared_ptr<FrameCredits> FrameCredits::Create(size_t limit)
{
    return std::shared_ptr<FrameCredits>(new FrameCredits(limit));
}

std::shared_ptr<FrameCredits::Credit> FrameCredits::Take(const std::function<bool()>& stopped)
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return stopped() || m_inUse < m_limit; });
        if (stopped())
        {
            return nullptr;
        }
        ++m_inUse;
    }
    return std::make_shared<Credit>(shared_from_this());
}

void FrameCredits::Wake()
{
    // Under the lock the notice cannot fall between a waiter's look at stopped() and its sleep,
    // where it would be lost.
    std::lock_guard<std::mutex> lock(m_lock);
    m_changed.notify_all();
}

size_t FrameCredits::InUse() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_inUse;
}

void FrameCredits::Return()
{
    std::lock_guard<std::mutex> lock(m_lock);
    --m_inUse;
    m_changed.notify_all();
}
