/*
 * Drives a message-handling thread through its whole life: posts before it starts, several
 * messages drained after one wake-up, time-outs, kills, and posts after its end. To make a drain
 * predictable, a test holds the probe inside one handler, queues more messages behind it and then
 * releases it. Results are compared only after waiting for the recorded events. Tests about
 * posting, logging and subscribing mostly leave the thread unstarted, so that nothing else happens
 * meanwhile. The base fixture notices messages that were never deleted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/LogInfoMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Threading/ThreadControl.h"
#include "support/LiveMessageCheck.h"
#include "support/LogCapture.h"
#include "support/ProbeController.h"
#include "support/RouterHarness.h"

namespace
{
using std::chrono::milliseconds;

ProbeController::Options WithTimeout(int timeoutMs)
{
    ProbeController::Options options;
    options.waitTimeout = timeoutMs;
    return options;
}

// The controller is built without its thread: messages can be posted to it, but they stay in its
// queue until Start is called.
ProbeController::Options NotStarted()
{
    ProbeController::Options options;
    options.start = false;
    return options;
}

// Posts a command straight into the destination's queue, in the name of the source.
void PostCommand(ThreadControl& destination, ThreadControl& source, CommandType command)
{
    auto* message = new CommandMessage;
    message->SetCommand(command);
    message->SetDestination(&destination);
    message->SetSource(&source);
    // Sending hands the message over, so it is not deleted here. A failed assertion in this helper
    // ends only the helper; the calling test goes on.
    ASSERT_TRUE(message->Send());
}

std::vector<int> Codes(const std::vector<ProbeController::Record>& records)
{
    std::vector<int> codes;
    for (const auto& record : records)
    {
        codes.push_back(record.code);
    }
    return codes;
}

class ThreadControlTest : public LiveMessageCheck
{
};

TEST_F(ThreadControlTest, MessagesPostedDuringAHandlerAreDrainedInOrderLeavingEmptyWakeUps)
{
    ProbeController probe("Probe");
    ASSERT_TRUE(probe.WaitUntilRegistered());
    // Asked for before the first post, so that this message is the one held. Once it is held it
    // has left the queue, and the three posted next are sure to be taken together.
    probe.HoldNextMessage();
    PostCommand(probe, probe, MOVE_TO_IDLE);
    ASSERT_TRUE(probe.WaitUntilHeld());
    PostCommand(probe, probe, MOVE_TO_RUNNING);
    PostCommand(probe, probe, MOVE_TO_TEST);
    PostCommand(probe, probe, PRIME_SYSTEM);
    probe.Release();

    ASSERT_TRUE(probe.WaitForMessages(4));
    EXPECT_EQ((std::vector<int>{MOVE_TO_IDLE, MOVE_TO_RUNNING, MOVE_TO_TEST, PRIME_SYSTEM}), Codes(probe.Messages()));
    // The three were taken in one drain; their semaphore posts come back as wake-ups without a message,
    // which are neither handled nor time-outs.
    ASSERT_TRUE(probe.WaitForEmptyWakeUps(3));
    // Stopped before the exact counts are checked, so that nothing can be added to them. Four
    // posts were made: the first woke the thread for its message and the other three became empty
    // wake-ups.
    probe.Stop();
    EXPECT_EQ(3u, probe.EmptyWakeUps());
    EXPECT_EQ(4u, probe.MessageCount());
    EXPECT_TRUE(probe.TimeOuts().empty());
}

TEST_F(ThreadControlTest, KillBehindTwoQueuedMessagesEndsAfterThemAndDropsLaterPosts)
{
    ProbeController probe("Probe");
    ASSERT_TRUE(probe.WaitUntilRegistered());
    probe.HoldNextMessage();
    PostCommand(probe, probe, MOVE_TO_IDLE);
    ASSERT_TRUE(probe.WaitUntilHeld());
    PostCommand(probe, probe, MOVE_TO_RUNNING);
    PostCommand(probe, probe, MOVE_TO_TEST);
    probe.Kill();
    // The state changes in the call to Kill itself, while the thread is still held and the kill
    // message waits behind two others.
    EXPECT_EQ(RESETTING_SYSTEM_STATE, probe.GetState());
    // The queue still accepts this message because the thread has not reached the kill. It is
    // never handled, but it must be freed all the same.
    PostCommand(probe, probe, PRIME_SYSTEM);
    probe.Release();

    ASSERT_TRUE(probe.WaitUntilExited());
    EXPECT_TRUE(probe.Join());
    EXPECT_EQ((std::vector<int>{MOVE_TO_IDLE, MOVE_TO_RUNNING, MOVE_TO_TEST}), Codes(probe.Messages()));
    EXPECT_EQ(POST_EXITING_STATE, probe.GetState());
}

TEST_F(ThreadControlTest, AWaitingThreadEndsAtTheKillWithoutHandlingAnything)
{
    // Created before the probe so that nothing the probe logs is missed, start-up included.
    LogCapture log;
    ProbeController probe("Probe");
    ASSERT_TRUE(probe.WaitUntilRegistered());
    probe.Kill();
    ASSERT_TRUE(probe.WaitUntilExited());
    probe.Join();
    EXPECT_TRUE(probe.Messages().empty());
    EXPECT_TRUE(probe.TimeOuts().empty());
    // The order matters: the kill is announced, the state changes, the probe posts the kill
    // command to itself, and its thread reports the final state as it ends.
    const std::vector<std::string> expected = {
        "Killing Thread for - Probe",
        "Changing to RESETTING_SYSTEM_STATE State for - Probe",
        "Command Message (KILLING_SYSTEM) : From - Probe : To - Probe",
        "Changing to POST_EXITING_STATE State for - Probe",
    };
    std::vector<std::string> texts = log.Texts();
    // What the thread logged while starting may come first.
    ASSERT_GE(texts.size(), expected.size());
    // Keeps the last four texts. The size check above keeps the iterator from moving in front of
    // the first one.
    texts.erase(texts.begin(), texts.end() - static_cast<long>(expected.size()));
    EXPECT_EQ(expected, texts);
}

TEST_F(ThreadControlTest, AKillFromAnotherThreadIsDiscardedAndStopsTheDrain)
{
    ProbeController probe("Probe");
    ProbeController other("Other");
    ASSERT_TRUE(probe.WaitUntilRegistered());
    probe.HoldNextMessage();
    PostCommand(probe, probe, MOVE_TO_IDLE);
    ASSERT_TRUE(probe.WaitUntilHeld());
    // Kill posts this same command with the probe as its own source, and only then does it end the
    // thread. Here the source is another thread.
    PostCommand(probe, other, KILLING_SYSTEM);
    // It was posted while the probe was held, so its own wake-up is still outstanding after the
    // drain stops. That is why it is handled without any further post.
    PostCommand(probe, probe, MOVE_TO_RUNNING);
    probe.Release();

    // The message behind the discarded kill waits for the next wake-up, then is handled as usual.
    ASSERT_TRUE(probe.WaitForMessages(2));
    EXPECT_EQ((std::vector<int>{MOVE_TO_IDLE, MOVE_TO_RUNNING}), Codes(probe.Messages()));
    EXPECT_NE(POST_EXITING_STATE, probe.GetState());
}

TEST_F(ThreadControlTest, OnlyTheLastHandlerOfADrainDecidesWhetherTheThreadGoesOn)
{
    ProbeController probe("Probe");
    ASSERT_TRUE(probe.WaitUntilRegistered());
    // Only MOVE_TO_SHUTDOWN makes the handler return false; every other command asks the thread to
    // go on.
    probe.SetHandlerResult([](const ProbeController::Record& record) { return record.code != MOVE_TO_SHUTDOWN; });
    probe.HoldNextMessage();
    PostCommand(probe, probe, MOVE_TO_IDLE);
    ASSERT_TRUE(probe.WaitUntilHeld());
    PostCommand(probe, probe, MOVE_TO_SHUTDOWN);  // says stop, but a later handler says go on
    PostCommand(probe, probe, MOVE_TO_RUNNING);
    probe.Release();
    ASSERT_TRUE(probe.WaitForMessages(3));

    PostCommand(probe, probe, MOVE_TO_SHUTDOWN);  // last of its drain: the thread ends
    ASSERT_TRUE(probe.WaitUntilExited());
    // One held message, two from the second drain and the final one. A thread that had ended at
    // the first MOVE_TO_SHUTDOWN would have stayed below four.
    EXPECT_EQ(4u, probe.MessageCount());
}

TEST_F(ThreadControlTest, TimeOutsComeEveryWaitPeriodWhileNothingArrives)
{
    const int period = 120;
    ProbeController probe("Probe", WithTimeout(period));
    // Four time-outs give three gaps to check. There is only a lower limit, since a busy machine
    // may stretch a gap by any amount.
    ASSERT_TRUE(probe.WaitForTimeOuts(4));
    const auto timeOuts = probe.TimeOuts();
    // From one time-out to the next: the first wait began in the probe's thread before this one could
    // take the time, by as much as a loaded machine delays it.
    for (size_t n = 1; n < timeOuts.size(); ++n)
    {
        // The clock the deadline is computed on and the one measured here differ slightly.
        EXPECT_GE(timeOuts[n] - timeOuts[n - 1], milliseconds(period - 10));
    }
    EXPECT_TRUE(probe.Messages().empty());
}

TEST_F(ThreadControlTest, ATimeOutHandlerThatReturnsFalseEndsTheThread)
{
    // Not started until both settings are made, so that the very first wait is a short one and its
    // time-out already ends the thread. The exact count of one depends on this.
    ProbeController probe("Probe", NotStarted());
    probe.SetWaitTimeout(10);
    probe.SetTimeOutResult(false);
    ASSERT_TRUE(probe.Start());
    ASSERT_TRUE(probe.WaitUntilExited());
    EXPECT_EQ(1u, probe.TimeOuts().size());
}

TEST_F(ThreadControlTest, AMessagePostedBeforeInitializeCreatesTheQueueAndIsHandledFirst)
{
    ProbeController probe("Probe", NotStarted());
    // This post has to create the queue, as the thread has not run yet. If the thread's start
    // replaced that queue with a new one, the message would be lost and the later one would come
    // first.
    PostCommand(probe, probe, MOVE_TO_TEST);
    ASSERT_TRUE(probe.Start());
    ASSERT_TRUE(probe.WaitUntilRegistered());
    PostCommand(probe, probe, MOVE_TO_IDLE);
    ASSERT_TRUE(probe.WaitForMessages(2));
    EXPECT_EQ((std::vector<int>{MOVE_TO_TEST, MOVE_TO_IDLE}), Codes(probe.Messages()));
}

TEST_F(ThreadControlTest, PostsToAnEndedThreadAreDeletedAndAThreadThatNeverRanFreesItsQueue)
{
    {
        ProbeController probe("Probe");
        ASSERT_TRUE(probe.WaitUntilRegistered());
        probe.Stop();
        // Built by hand because PostCommand asserts that sending succeeds, and here the post must
        // be refused.
        auto* late = new CommandMessage;
        late->SetCommand(MOVE_TO_IDLE);
        late->SetSource(&probe);
        EXPECT_FALSE(probe.PostMessage(late));  // deleted: the fixture's count shows a leak otherwise
    }
    {
        ProbeController neverStarted("Probe", NotStarted());
        // No thread ever takes these two, so they have to be freed when the controller goes at the
        // end of the block.
        PostCommand(neverStarted, neverStarted, MOVE_TO_IDLE);
        PostCommand(neverStarted, neverStarted, MOVE_TO_RUNNING);
    }
}

TEST_F(ThreadControlTest, PostsAreTracedExceptLogMessages)
{
    ProbeController source("Source", NotStarted());
    ProbeController destination("Destination", NotStarted());
    // Created after both controllers, and neither has a running thread, so the captured log holds
    // the traces of the posts and nothing else.
    LogCapture log;
    PostCommand(destination, source, COLLECT_MEASUREMENT);
    auto* data = new MeasurementMessage;
    data->SetDestination(&destination);
    data->SetSource(&source);
    ASSERT_TRUE(data->Send());
    // Accepted like the other two but not traced: three posts leave two entries.
    auto* logMessage = new LogInfoMessage;
    logMessage->SetDestination(&destination);
    logMessage->SetSource(&source);
    ASSERT_TRUE(logMessage->Send());

    const std::vector<std::string> expected = {
        "Command Message (COLLECT_MEASUREMENT) : From - Source : To - Destination",
        "Data Message (MEASUREMENT_DATA_MESSAGE) : From - Source : To - Destination",
    };
    EXPECT_EQ(expected, log.Texts());
    const auto entries = log.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(DEBUG_LOG_LEVEL, entries[0].level);
    EXPECT_EQ(Controller::Invalid, entries[0].controller);  // "Destination" is no controller's name
}

TEST_F(ThreadControlTest, TheTraceIsLoggedBeforeTheQueueLockIsTaken)
{
    // Exposes the queue lock to a check made from another thread while the trace is being logged.
    class LockProbe : public ProbeController
    {
    public:
        LockProbe() : ProbeController("LockProbe", NotStarted()) {}
        bool QueueLockIsFree()
        {
            // A separate thread has to try the lock. For the thread that already holds it,
            // try_lock is undefined on a plain mutex and succeeds on a recursive one, so the
            // answer would mean nothing.
            return std::async(std::launch::async, [this] {
                       if (!m_queueLock.try_lock())
                       {
                           return false;
                       }
                       m_queueLock.unlock();
                       return true;
                   }).get();
        }
    };
    LockProbe destination;
    std::vector<bool> freeDuringTrace;
    MessageController::SetLogHook([&](const StdString& text, LogLevel, ControllerType) {
        // Other log texts are passed over, so the list gets one entry for each command trace. The
        // final comparison therefore also shows that the trace was logged exactly once.
        if (text.find("Command Message") != std::string::npos)
        {
            freeDuringTrace.push_back(destination.QueueLockIsFree());
        }
    });
    PostCommand(destination, destination, MOVE_TO_IDLE);
    // The hook refers to local variables of this test, so it must be removed before they go.
    MessageController::SetLogHook(nullptr);
    EXPECT_EQ(std::vector<bool>{true}, freeDuringTrace);
}

TEST_F(ThreadControlTest, LogFiltersByLevelAndTreatsMinusOneAsRumor)
{
    ProbeController probe("SystemControl", NotStarted());
    LogCapture log;
    // The level is restored below because it applies beyond this probe, and other tests would
    // inherit it.
    const LogLevel saved = GetLoggingLevel();
    SetLoggingLevel(DEBUG_LOG_LEVEL);
    // Dropped: -1 stands for the rumor level, which the debug setting filters out. The same call
    // passes further down, once the level is set to rumor.
    probe.Log("rumor", -1);
    probe.Log("debug", DEBUG_LOG_LEVEL);
    SetLoggingLevel(RUMOR_LOG_LEVEL);
    probe.Log("rumor passes", -1);
    SetLoggingLevel(saved);

    const auto entries = log.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("debug", entries[0].text);
    // The controller in an entry follows from the name given to the probe, which here matches a
    // known one.
    EXPECT_EQ(Controller::SystemControl, entries[0].controller);
    EXPECT_EQ("rumor passes", entries[1].text);
    EXPECT_EQ(RUMOR_LOG_LEVEL, entries[1].level);
}

TEST_F(ThreadControlTest, WithoutARouterCommandsAndSubscriptionsGoNowhere)
{
    // The rest of the test needs this: with a router in place, commands and subscriptions would
    // have somewhere to go.
    ASSERT_EQ(nullptr, MessageBase::GetMessagingControl());
    ProbeController probe("Probe", NotStarted());
    LogCapture log;
    EXPECT_FALSE(probe.SendCommand(MOVE_TO_RUNNING));
    EXPECT_FALSE(probe.SubscribeDataMessage(MEASUREMENT_DATA_MESSAGE));
    probe.SubscribeCommand(MOVE_TO_RUNNING);
    probe.AddPendingLogMessage("held", ERROR_LOG_LEVEL);  // freed with the controller
    // The command is logged although it could not be delivered. The pending text is held back and
    // so does not show up here.
    EXPECT_EQ(std::vector<std::string>{"Sending Command - MOVE_TO_RUNNING"}, log.Texts());
}

TEST_F(ThreadControlTest, ASubscriptionListLogsEachRefusalAndStopsThereOnlyWhenAsked)
{
    // Lets the test subscribe a list for a probe that already holds two of its types.
    class Subscriber : public ProbeController
    {
    public:
        explicit Subscriber(ProbeController::Options options) : ProbeController("SystemMonitor", std::move(options))
        {
            // Started from here, when the derived object is in place. The options passed in
            // therefore have start set to false, which keeps the base class from starting the
            // thread earlier.
            Start();
        }
        using ThreadControl::OnRefusal;
        using ThreadControl::SubscribeDataMessages;
    };
    struct Case
    {
        Subscriber::OnRefusal onRefusal;
        bool result;
        bool lastSubscribed;
    };
    for (const Case& c : {Case{Subscriber::OnRefusal::Stop, false, false},
                          Case{Subscriber::OnRefusal::TryTheRest, true, true}})
    {
        // Each case gets a new router, so that subscriptions made in one case cannot cause
        // refusals in the next.
        RouterHarness harness;
        ProbeController::Options options;
        // Held from the start, so subscribing to either of them again is refused.
        options.dataTypes = {REMOTE_INDICATOR_TEST_MESSAGE, ADC_STATUS_MESSAGE};
        options.start = false;
        auto& subscriber = harness.Adopt(new Subscriber(options));
        ASSERT_TRUE(subscriber.WaitUntilRegistered());
        LogCapture log;
        // The first type is accepted and the second refused with its text. Stop ends there with
        // false, so the last type is never tried. TryTheRest goes on: the third is refused
        // silently because its text is null, the last is accepted, and the result is true despite
        // both refusals.
        EXPECT_EQ(c.result, subscriber.SubscribeDataMessages({{MEASUREMENT_DATA_MESSAGE, "first refused"},
                                                              {REMOTE_INDICATOR_TEST_MESSAGE, "second refused"},
                                                              {ADC_STATUS_MESSAGE, nullptr},
                                                              {PERIODIC_HARDWARE_TEST_DATA_MESSAGE, "last refused"}},
                                                             c.onRefusal));
        EXPECT_FALSE(subscriber.SubscribeDataMessage(MEASUREMENT_DATA_MESSAGE));  // taken by the list
        // Subscribing once more shows what the list did: a refusal means the type was already
        // taken, a success means the list never got that far.
        EXPECT_EQ(c.lastSubscribed, !subscriber.SubscribeDataMessage(PERIODIC_HARDWARE_TEST_DATA_MESSAGE));
        std::vector<LogCapture::Entry> errors;
        for (const auto& entry : log.Entries())
        {
            // Lower levels are more severe, so this keeps errors and anything worse.
            if (entry.level <= ERROR_LOG_LEVEL)
            {
                errors.push_back(entry);  // the threads' start-up traces are not
            }
        }
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ("second refused", errors[0].text);
        EXPECT_EQ(ERROR_LOG_LEVEL, errors[0].level);
        EXPECT_EQ(Controller::SystemMonitor, errors[0].controller);
    }
}
}  // namespace
