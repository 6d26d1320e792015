#ifndef FRAMEWORKS_THREADING_BASETIMER_H
#define FRAMEWORKS_THREADING_BASETIMER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Frameworks/Threading/ThreadBase.h"
#include "Frameworks/Utilities/TimeInfo.h"

// A one-shot timer: each Start runs a new, detached thread that sleeps once for the timeout and then
// calls OnTimerExpired unless the timer was killed meanwhile. The cancel flag is shared by all threads
// of the timer: Kill cancels every sleeping one, Start clears it for every sleeping one.
//
// Destroying the timer wakes its sleeping threads and waits until they have ended; none of them
// expires. A subclass whose OnTimerExpired uses anything of its own calls Stop() first in its
// destructor, so that no expiry can run while it is being destroyed.
class BaseTimer : public ThreadBase
{
public:
    BaseTimer();
    ~BaseTimer() override;

    void* Run() override;
    // Sets the cancel flag only: a sleeping thread is not woken; it skips the expiry when it wakes.
    void Kill() override;
    // Ends the calling thread (pthread_exit).
    int Exit() override;
    bool Initialize() override;

    // Runs in the timer thread.
    virtual void OnTimerExpired() = 0;

    void SetTimeout(unsigned milliseconds);
    unsigned GetTimeout() const;
    // The timeout as seconds and nanoseconds; the current time until a timeout is set.
    TimeInfo GetDuration() const;

    // False, with the thread detached, when no thread could be created.
    bool Start();
    // Wakes every sleeping thread of the timer and waits until all have ended; none of them expires.
    // The timer cannot be started again afterwards.
    void Stop();
    // Waits until every thread started so far has ended; false when the bound ran out first.
    bool WaitForThreads(std::chrono::milliseconds bound);

private:
    // Lives as long as the timer or its last thread, whichever is longer.
    struct Shared
    {
        std::mutex lock;
        std::condition_variable changed;
        int threads = 0;  // started and not yet ended
        bool stopping = false;
    };

    mutable std::mutex m_settingsLock;  // the timeout is set by the owner and read by each new thread
    unsigned m_timeout = 0;
    TimeInfo m_duration;
    std::atomic<bool> m_cancelled{false};
    std::shared_ptr<Shared> m_shared;
};

#endif
