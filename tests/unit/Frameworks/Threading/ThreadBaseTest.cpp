/*
 * Checks the thread wrapper: the body runs, a join works once, a priority request reaches the
 * system, and a failed creation leaves an object that can still be used. The probe starts itself
 * on construction and stores what it saw in its fields, which the tests read after joining it.
 * Creation failures are brought about by swapping the function that creates threads.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>

#include "Frameworks/Threading/ThreadBase.h"
#include "support/LogCapture.h"

namespace
{
// A thread that records what it saw and ends.
class ProbeThread : public ThreadBase
{
public:
    explicit ProbeThread(int priority = 0) : m_requestedPriority(priority)
    {
        SetName("Probe");
        // Comes last because the new thread may enter Run at once, when the name and the fields
        // must already be set.
        CreateThread();
    }

    void* Run() override
    {
        Initialize();
        m_setPriorityResult = SetPriority(m_requestedPriority);
        int policy = 0;
        sched_param parameters{};
        // Asks the system for the priority, so the test does not depend on what the class says
        // about itself.
        pthread_getschedparam(pthread_self(), &policy, &parameters);
        m_appliedPriority = parameters.sched_priority;
        m_ran = true;
        Exit();
        return nullptr;
    }
    void Kill() override {}

    int m_requestedPriority;
    std::atomic<bool> m_ran{false};
    // A value that no test expects, so a body that never ran cannot pass for a good result.
    int m_setPriorityResult = -100;
    int m_appliedPriority = -100;
};

int FailWithEagain(pthread_t* id, const pthread_attr_t*, void* (*)(void*), void*)
{
    // Some implementations write the id before failing.
    *id = static_cast<pthread_t>(0x1234);
    return EAGAIN;
}

// Restores the normal create function even when a failed assertion leaves the test early;
// otherwise later tests could not start threads.
class CreateFailure
{
public:
    CreateFailure() { ThreadBase::SetCreateFunction(&FailWithEagain); }
    ~CreateFailure() { ThreadBase::SetCreateFunction(nullptr); }
};

TEST(ThreadBase, RunsTheBodyAndJoinsOnce)
{
    ProbeThread thread;
    EXPECT_NE(static_cast<pthread_t>(0), thread.GetThreadId());
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(thread.m_ran);
    EXPECT_EQ(static_cast<pthread_t>(0), thread.GetThreadId());
    EXPECT_FALSE(thread.Join());  // a second join does nothing
    thread.Detach();              // nor does a detach of a joined thread
    EXPECT_EQ("Probe", thread.GetName());
}

TEST(ThreadBase, SetPriorityMinusOneAppliesThePolicyMaximum)
{
    ProbeThread thread(-1);
    ASSERT_TRUE(thread.Join());
    // On Linux this maximum is 0 for SCHED_OTHER, so the request needs no special rights.
    const int expected = sched_get_priority_max(SCHED_OTHER);
    EXPECT_EQ(expected, thread.GetMaxPriority());
    EXPECT_EQ(expected, thread.GetPriority());
    EXPECT_EQ(0, thread.m_setPriorityResult);
    EXPECT_EQ(expected, thread.m_appliedPriority);
}

TEST(ThreadBase, FailedCreationLogsOnceAndLeavesNoId)
{
    LogCapture log;
    CreateFailure failure;
    ProbeThread thread;
    // The id written by the failing function must be cleared again, or a later join would be tried
    // on a thread that does not exist.
    EXPECT_EQ(static_cast<pthread_t>(0), thread.GetThreadId());
    ASSERT_EQ(1u, log.Entries().size());
    const LogCapture::Entry entry = log.Entries().front();
    // The 11 is the value of EAGAIN on Linux, the error returned by the replaced create function.
    EXPECT_EQ("ThreadBase::CreateThread  Unable to create Thread with error code = 11", entry.text);
    EXPECT_EQ(ERROR_LOG_LEVEL, entry.level);
    EXPECT_EQ(Controller::MeasurementEngine, entry.controller);
    // What callers do after a failure must be harmless.
    thread.Detach();
    EXPECT_FALSE(thread.Join());
    EXPECT_FALSE(thread.m_ran);
}

TEST(ThreadBase, StateIsStoredWithoutChecks)
{
    ProbeThread thread;
    // Joined first, so that the probe's own thread cannot change the state between a call and its
    // check.
    thread.Join();
    thread.ChangeState(TEST_STATE);
    EXPECT_EQ(TEST_STATE, thread.GetState());
    thread.ChangeState(POST_EXITING_STATE);
    EXPECT_EQ(POST_EXITING_STATE, thread.GetState());
}
}  // namespace
