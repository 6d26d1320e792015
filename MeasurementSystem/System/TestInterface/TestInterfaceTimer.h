#ifndef SYSTEM_TESTINTERFACE_TESTINTERFACETIMER_H
#define SYSTEM_TESTINTERFACE_TESTINTERFACETIMER_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Frameworks/Threading/BaseTimer.h"

// TestInterface's one timer for delayed and repeated commands: each expiry posts a TimerCompleteMessage
// with the tag (the command to send) straight into TestInterface's queue.
//
// A cancel (Kill) is final for every start made before it. The base's cancel flag is shared by all
// threads of the timer, so a start right after a cancel would revive a thread still sleeping for an
// earlier start; this timer therefore keeps the deadline of each start, and a waking thread expires only
// for a start that is due and not cancelled. Each completion carries its start's number, so that the
// owner can drop one that was already queued when it cancelled (IsCurrent).
class TestInterfaceTimer final : public BaseTimer
{
public:
    TestInterfaceTimer();
    // Ends the timer's threads before anything of this class goes.
    ~TestInterfaceTimer() override;

    void SetTag(int tag) { m_tag = tag; }
    int GetTag() const { return m_tag; }

    // A new thread for the timeout set last (the base's Start, counted and given its deadline).
    bool Start();
    // Cancels every start made so far.
    void Kill() override;
    // Whether a completion's start has not been cancelled since.
    bool IsCurrent(uint64_t startNumber) const;

    void OnTimerExpired() override;

private:
    using Clock = std::chrono::steady_clock;
    struct Due
    {
        Clock::time_point deadline;
        uint64_t number;
    };

    std::atomic<int> m_tag{0};
    mutable std::mutex m_lock;  // guards the three below
    std::vector<Due> m_due;
    uint64_t m_starts = 0;
    uint64_t m_cancelledUpTo = 0;
};

#endif
