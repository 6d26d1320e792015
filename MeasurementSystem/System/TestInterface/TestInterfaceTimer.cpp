#include "System/TestInterface/TestInterfaceTimer.h"

#include <algorithm>
#include <memory>

#include "Frameworks/Messaging/TimerCompleteMessage.h"

TestInterfaceTimer::TestInterfaceTimer()
{
    SetName("TestInterface_TestInterfaceTimer");
}

TestInterfaceTimer::~TestInterfaceTimer()
{
    Stop();
}

bool TestInterfaceTimer::Start()
{
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        number = ++m_starts;
        // Taken before the thread exists, so the thread's own sleep always ends after it.
        m_due.push_back(Due{Clock::now() + std::chrono::milliseconds(GetTimeout()), number});
    }
    if (BaseTimer::Start())
    {
        return true;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_due.erase(std::remove_if(m_due.begin(), m_due.end(), [number](const Due& due) { return due.number == number; }),
                m_due.end());
    return false;
}

void TestInterfaceTimer::Kill()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_due.clear();
        m_cancelledUpTo = m_starts;
    }
    BaseTimer::Kill();
}

bool TestInterfaceTimer::IsCurrent(uint64_t startNumber) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return startNumber > m_cancelledUpTo;
}

void TestInterfaceTimer::OnTimerExpired()
{
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const Clock::time_point now = Clock::now();
        auto due = m_due.end();
        for (auto it = m_due.begin(); it != m_due.end(); ++it)
        {
            if (it->deadline <= now && (due == m_due.end() || it->deadline < due->deadline))
            {
                due = it;
            }
        }
        // A thread of a cancelled start: nothing of its own is due.
        if (due == m_due.end())
        {
            return;
        }
        number = due->number;
        m_due.erase(due);
    }
    auto message = std::make_unique<TimerCompleteMessage>();
    message->SetTimeout(static_cast<int>(GetTimeout()));
    message->SetTime(GetDuration());
    message->SetTag(m_tag);
    message->SetStartNumber(number);
    // Without a router (a reset under way) TestInterface cannot be found and the message goes.
    message->AddressStraightTo(Controller::TestInterface);
    MessageBase::SendOrDelete(std::move(message));
}
