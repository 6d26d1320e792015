/*
 * Checks that a started timer posts one TimerCompleteMessage to the probe m_interface after its
 * timeout in milliseconds, and that Kill cancels what was started before it but not what is
 * started later. Starts may overlap, and the start number in a completion tells them apart, which
 * is what IsCurrent judges by.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "Frameworks/Messaging/TimerCompleteMessage.h"
#include "System/Probes.h"
#include "System/TestInterface/LinkFixture.h"
#include "System/TestInterface/TestInterfaceTimer.h"
#include "support/RouterHarness.h"

namespace
{
using std::chrono::milliseconds;
using std::chrono::seconds;

class TestInterfaceTimerTest : public InterfaceProbeTest
{
protected:
    void TearDown() override
    {
        // The timer goes first, which ends its threads before the base class takes down its own
        // part.
        m_timer.reset();
        InterfaceProbeTest::TearDown();
    }
    void Start(unsigned timeout)
    {
        m_timer->SetTimeout(timeout);
        ASSERT_TRUE(m_timer->Start());
    }

    std::unique_ptr<TestInterfaceTimer> m_timer = std::make_unique<TestInterfaceTimer>();
};

TEST_F(TestInterfaceTimerTest, EachCompletionCarriesTagTimeoutAndItsStartWhichACancelMakesStale)
{
    m_timer->SetTag(COLLECT_MEASUREMENT);
    Start(0);
    ASSERT_TRUE(m_interface->WaitForMessages(1));
    const auto completion = m_interface->Kept<TimerCompleteMessage>(0);
    EXPECT_EQ(TIMER_COMPLETION_DATA_MESSAGE, completion->GetDataType());
    EXPECT_EQ(COLLECT_MEASUREMENT, completion->GetTag());
    EXPECT_EQ(0, completion->GetTimeout());
    EXPECT_TRUE(m_timer->IsCurrent(completion->GetStartNumber()));
    m_timer->Kill();
    EXPECT_FALSE(m_timer->IsCurrent(completion->GetStartNumber()));
}

TEST_F(TestInterfaceTimerTest, ACancelIsFinalAlsoForAStartThatIsStillAsleepWhenTheTimerStartsAgain)
{
    m_timer->SetTag(MOVE_TO_TEST);
    Start(300);
    m_timer->Kill();
    const auto restarted = std::chrono::steady_clock::now();
    Start(900);
    ASSERT_TRUE(m_interface->WaitForMessages(1));
    // Had the cancelled start of 300 ms survived, its completion would come first and about 600 ms
    // too early.
    EXPECT_GE(m_interface->Messages()[0].handled - restarted, milliseconds(900));
    EXPECT_TRUE(m_timer->WaitForThreads(seconds(10)));
    EXPECT_EQ(1U, m_interface->MessageCount());

    // Without a cancel both starts expire, each after its own timeout.
    Start(100);
    Start(300);
    // One completion is left from the start of 900 ms, so the two new ones make three and lie at
    // indices 1 and 2.
    ASSERT_TRUE(m_interface->WaitForMessages(3));
    EXPECT_NE(m_interface->Kept<TimerCompleteMessage>(1)->GetStartNumber(),
              m_interface->Kept<TimerCompleteMessage>(2)->GetStartNumber());
}

TEST_F(TestInterfaceTimerTest, ACancelledTimerPostsNothingAndDestroyingItEndsItsThreads)
{
    Start(200);
    m_timer->Kill();
    EXPECT_TRUE(m_timer->WaitForThreads(seconds(10)));
    EXPECT_EQ(0U, m_interface->MessageCount());
    // An hour's timeout: the destructor can return within a second only by waking the sleeping
    // thread.
    Start(3600 * 1000);
    const auto start = std::chrono::steady_clock::now();
    m_timer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(1));
    EXPECT_EQ(0U, m_interface->MessageCount());
}
}  // namespace
