/*
 * Checks the message queue by itself: how a timeout becomes an absolute deadline, in which order
 * messages come out, what error a wait leaves behind, and who frees the messages. A message taken
 * out belongs to the caller; one still inside belongs to the queue. The base fixture counts live
 * messages, so a leak fails a test that has no expectation of its own.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageBuffer.h"
#include "support/LiveMessageCheck.h"

namespace
{
long long Nanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

class MessageBufferTest : public LiveMessageCheck
{
};

TEST_F(MessageBufferTest, DeadlinesCarryMillisecondsIntoSeconds)
{
    // The values lie on both sides of whole seconds: 1999 ms added to a time of 10.5 s must give
    // 12.499 s, with the nanoseconds carried over. Clock readings before and after the call
    // enclose the right answer.
    for (int timeout : {0, 1, 999, 1000, 1500, 1999, 2500, 60000})
    {
        timespec before{};
        clock_gettime(CLOCK_REALTIME, &before);
        const timespec deadline = MessageBuffer::ComputeDeadline(timeout);
        timespec after{};
        clock_gettime(CLOCK_REALTIME, &after);
        EXPECT_GE(deadline.tv_nsec, 0) << timeout;
        EXPECT_LT(deadline.tv_nsec, 1000000000L) << timeout;
        EXPECT_GE(Nanoseconds(deadline), Nanoseconds(before) + timeout * 1000000LL) << timeout;
        EXPECT_LE(Nanoseconds(deadline), Nanoseconds(after) + timeout * 1000000LL) << timeout;
    }
}

TEST_F(MessageBufferTest, MessagesComeOutInPostingOrderAndAFailedWaitKeepsItsError)
{
    MessageBuffer buffer("Probe");
    EXPECT_EQ("Probe_MessageBuffer", buffer.GetName());
    CommandMessage* first = new CommandMessage;
    CommandMessage* second = new CommandMessage;
    buffer.Post(first);
    buffer.Post(second);
    EXPECT_EQ(first, buffer.GetMessage(-1));
    EXPECT_EQ(second, buffer.GetMessage(0));
    EXPECT_EQ(0, buffer.GetLastError());
    delete first;
    delete second;

    EXPECT_EQ(nullptr, buffer.GetMessage(20));
    EXPECT_EQ(ETIMEDOUT, buffer.GetLastError());
    // A post whose message was already taken wakes the owner with nothing to take.
    buffer.Post(new CommandMessage);
    delete buffer.RemoveMessage();
    EXPECT_EQ(nullptr, buffer.GetMessage(0));
    // A zero error tells this empty wake-up from the time-out above, so the earlier ETIMEDOUT must
    // not linger.
    EXPECT_EQ(0, buffer.GetLastError());
}

TEST_F(MessageBufferTest, DestroyingAQueueDeletesWhatItStillHolds)
{
    MessageBuffer buffer("Probe");
    buffer.Post(new CommandMessage);
    buffer.Post(new CommandMessage);
}
}  // namespace
