/*
 * Drives the real router with probe threads that record what they receive, and checks routing, log
 * handling, ownership and locking. A sender posts to the router, which delivers a marked copy to
 * each subscriber, so a delivered message has been sent twice. Registering for commands also makes
 * a thread's name resolvable, so a test registers a sender before using its controller id, while a
 * data subscription alone is enough to receive. Routing runs in the router's own thread, so tests
 * wait for arrivals and use Barrier before they check that something did not arrive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/MessagingControl.h"
#include "Frameworks/Messaging/RemoteIndicatorTestMessage.h"
#include "System/Probes.h"
#include "support/LiveMessageCheck.h"
#include "support/LogCapture.h"
#include "support/ProbeController.h"
#include "support/RouterHarness.h"
#include "support/TempRoot.h"

namespace
{
using Options = ProbeController::Options;

// Sets the data types the probe subscribes to and leaves the other options at their defaults.
Options Receiving(std::vector<DataMessageType> types)
{
    Options options;
    options.dataTypes = std::move(types);
    return options;
}

// The order in which SystemControl registers the nine threads for the commands.
const std::vector<std::string> kCommandOrder = {
    "SystemControl",          "MessagingControl",       "LoggingControl",
    "DeviceMonitor",          "UserInterfaceDataControl", "SystemMonitor",
    "RemoteIndicatorControl", "TestInterface",          "MeasurementEngine",
};

// The helpers use ASSERT, which leaves just the helper on failure; the calling test carries on.
class RouterTest : public LiveMessageCheck
{
protected:
    // A REMOTE_INDICATOR_TEST_MESSAGE through the router to the probe, which must be its only receiver.
    // The router handles its queue in order, so once the probe has it, everything the router had
    // received before has been routed.
    void Barrier(RouterHarness& harness, ProbeController& probe)
    {
        // Taken before the send so that earlier messages do not satisfy the wait: a probe that
        // already holds one message must reach two.
        const size_t before = probe.MessageCount();
        auto* message = new RemoteIndicatorTestMessage;
        // Both ends are set as pointers, so the probe needs no command registration for its name
        // to be resolved.
        message->SetSource(&probe);
        message->SetDestination(&harness.Router());
        ASSERT_TRUE(message->Send());
        ASSERT_TRUE(probe.WaitForMessages(before + 1));
    }

    // A measurement result through the router, as the engine sends it.
    static void SendMeasurement(const MeasurementResults& results)
    {
        auto* message = new MeasurementMessage;
        message->SetMeasurementResults(results);
        // The source is looked up by name, so MeasurementEngine must have been registered for
        // commands before this is called.
        ASSERT_TRUE(MessageController::SendMessage(message, Controller::MeasurementEngine));
    }
};

TEST_F(RouterTest, ACommandReachesAllNineThreadsInRegistrationOrderAndTheRouterFollowsIt)
{
    RouterHarness harness;
    std::vector<ProbeController*> probes;
    for (const std::string& name : kCommandOrder)
    {
        ThreadControl* thread = nullptr;
        // The router already exists in the harness, so it is registered at its place in the list
        // instead of being added. That leaves eight probes for nine names.
        if (name == "MessagingControl")
        {
            thread = &harness.Router();
        }
        else
        {
            ProbeController& probe = harness.AddProbe(name);
            probes.push_back(&probe);
            thread = &probe;
        }
        // The order of these calls is the order in which the router delivers the command later.
        harness.RegisterForAllCommands(*thread);
    }
    ProbeController& systemControl = *probes.front();
    // Opened before the command goes out, because the trace of that first send is part of what is
    // compared.
    LogCapture log;
    ASSERT_TRUE(systemControl.SendCommand(MOVE_TO_IDLE));
    for (ProbeController* probe : probes)
    {
        // Covers the eight probes; the router's own copy cannot be waited for this way, which is
        // what the barrier is for.
        ASSERT_TRUE(probe->WaitForMessages(1)) << probe->GetName();
    }
    // Gets a data subscription but no command registration, so it does not appear among the
    // deliveries of the command.
    ProbeController& barrier = harness.AddProbe("Barrier", Receiving({REMOTE_INDICATOR_TEST_MESSAGE}));
    Barrier(harness, barrier);

    // The router's posts are traced in its thread in the order it delivers.
    std::vector<std::string> deliveries;
    for (const std::string& text : log.Texts())
    {
        // What follows the prefix is the receiver's name, so a delivery to DeviceMonitor leaves
        // just "DeviceMonitor".
        const std::string prefix = "Command Message (MOVE_TO_IDLE) : From - SystemControl : To - ";
        if (text.compare(0, prefix.size(), prefix) == 0)
        {
            deliveries.push_back(text.substr(prefix.size()));
        }
    }
    // Ten entries in all: the post to the router, then nine deliveries. MessagingControl appears
    // twice, the second time as a subscriber.
    std::vector<std::string> expected = {"MessagingControl"};  // the send itself
    expected.insert(expected.end(), kCommandOrder.begin(), kCommandOrder.end());
    EXPECT_EQ(expected, deliveries);

    for (ProbeController* probe : probes)
    {
        const auto record = probe->Messages().front();
        EXPECT_TRUE(record.isCommand);
        EXPECT_EQ(MOVE_TO_IDLE, record.code);
        EXPECT_EQ(2, record.sendCount) << probe->GetName();
        // The copy keeps the original sender as its source, while the destination is changed to
        // the receiver.
        EXPECT_EQ(&systemControl, record.source);
        EXPECT_EQ(probe, record.destination);
    }
    // The router's own copy was queued before the barrier, so it has been handled.
    EXPECT_EQ(IDLE_STATE, harness.Router().GetState());
    EXPECT_EQ(-1, harness.Router().GetWaitTimeout());
}

TEST_F(RouterTest, AMeasurementReachesExactlyItsFiveSubscribers)
{
    RouterHarness harness;
    const std::vector<std::string> receivers = {"LoggingControl", "SystemControl", "SystemMonitor", "TestInterface",
                                                "UserInterfaceDataControl"};
    std::vector<ProbeController*> probes;
    for (const std::string& name : receivers)
    {
        probes.push_back(&harness.AddProbe(name, Receiving({MEASUREMENT_DATA_MESSAGE})));
    }
    // Subscribes to the barrier's type and not to measurements, so the barrier must be the one
    // message it holds at the end.
    ProbeController& bystander = harness.AddProbe("DeviceMonitor", Receiving({REMOTE_INDICATOR_TEST_MESSAGE}));
    ProbeController& engine = harness.AddProbe("MeasurementEngine");
    for (ThreadControl* thread : {static_cast<ThreadControl*>(&engine), static_cast<ThreadControl*>(&bystander)})
    {
        // The engine needs this for its name to resolve as the source of the measurement.
        harness.RegisterForAllCommands(*thread);
    }

    MeasurementResults results;
    results.SetChlorine(516.21171);
    SendMeasurement(results);
    for (ProbeController* probe : probes)
    {
        ASSERT_TRUE(probe->WaitForMessages(1)) << probe->GetName();
    }
    // The waits above show at least one copy each. After the barrier a second copy would have been
    // queued as well, so the exact counts below mean something.
    Barrier(harness, bystander);
    for (ProbeController* probe : probes)
    {
        ASSERT_EQ(1u, probe->MessageCount()) << probe->GetName();
        const auto record = probe->Messages().front();
        EXPECT_EQ(MEASUREMENT_DATA_MESSAGE, record.code);
        EXPECT_EQ(2, record.sendCount);
        EXPECT_EQ(&engine, record.source);
    }
    ASSERT_EQ(1u, bystander.MessageCount());
    EXPECT_EQ(REMOTE_INDICATOR_TEST_MESSAGE, bystander.Messages().front().code);
    // Sending a measurement does not bring it back to a sender that has not subscribed to it.
    EXPECT_TRUE(engine.Messages().empty());
}

TEST_F(RouterTest, LogTextsHeldUntilTheLoggerRegistersArriveAheadOfTheNextOne)
{
    RouterHarness harness;
    SetLoggingLevel(ERROR_LOG_LEVEL);  // keeps the traces out of the logger's way
    ProbeController& systemControl = harness.AddProbe("SystemControl");
    // Makes SystemControl resolvable, without which its texts would not be routed and so not be
    // held.
    harness.RegisterForAllCommands(systemControl);
    ProbeController& barrier = harness.AddProbe("DeviceMonitor", Receiving({REMOTE_INDICATOR_TEST_MESSAGE}));

    for (const char* text : {"first", "second", "third"})
    {
        MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::SystemControl);
    }
    Barrier(harness, barrier);  // the three are now held by the router
    ProbeController& logger = harness.AddProbe("LoggingControl", Receiving({LOGGING_DATA_MESSAGE}));
    // Anything the new subscription could have set off has passed the router by now, so a count of
    // zero is not just a matter of timing.
    Barrier(harness, barrier);
    EXPECT_EQ(0u, logger.MessageCount());  // held until the next log text, not delivered on registration

    MessageController::LogMessage("fourth", ERROR_LOG_LEVEL, Controller::SystemControl);
    ASSERT_TRUE(logger.WaitForText("fourth"));
    std::vector<std::string> texts;
    for (const auto& record : logger.Messages())
    {
        if (record.level != ERROR_LOG_LEVEL)
        {
            continue;  // start-up traces the router held before the level was raised
        }
        texts.push_back(record.text);
        EXPECT_EQ(2, record.sendCount);
        EXPECT_EQ(&systemControl, record.source);
    }
    // The held texts come out in the order they were logged, ahead of the text that released them.
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third", "fourth"}), texts);
}

TEST_F(RouterTest, ATextFromAControllerTheRouterDoesNotKnowYetGoesStraightToTheSystemLog)
{
    TempRoot root;
    // Declared after the directory it writes to and before the harness, so it is still capturing
    // while the harness shuts down and is gone before the directory.
    StderrCapture stderrCopy(root / "/stderr.txt");
    RouterHarness harness;
    SetLoggingLevel(ERROR_LOG_LEVEL);
    ProbeController& logger = harness.AddProbe("LoggingControl", Receiving({LOGGING_DATA_MESSAGE}));
    ProbeController& systemControl = harness.AddProbe("SystemControl");
    harness.RegisterForAllCommands(systemControl);

    // The lamp controller logs from its start, before SystemControl has registered it.
    MessageController::LogMessage("lamp not set up", ERROR_LOG_LEVEL, Controller::RemoteIndicatorControl);
    MessageController::LogMessage("routed", ERROR_LOG_LEVEL, Controller::SystemControl);
    // This text was logged second and the router works in order, so the first one would be at the
    // logger by now if it had been routed.
    ASSERT_TRUE(logger.WaitForText("routed"));
    // The comparison is exact, so it also shows that the routed text did not go to the system log.
    EXPECT_EQ((std::vector<std::string>{"lamp not set up"}), stderrCopy.Entries());
    for (const auto& record : logger.Messages())
    {
        EXPECT_NE("lamp not set up", record.text);
    }
}

TEST_F(RouterTest, LogTextsStillHeldAtShutdownAreFreedWithTheRouter)
{
    RouterHarness harness;
    ProbeController& systemControl = harness.AddProbe("SystemControl");
    harness.RegisterForAllCommands(systemControl);
    ProbeController& barrier = harness.AddProbe("DeviceMonitor", Receiving({REMOTE_INDICATOR_TEST_MESSAGE}));
    MessageController::LogMessage("never delivered", ERROR_LOG_LEVEL, Controller::SystemControl);
    // Ensures the router has taken the text out of its queue and is holding it, with no logger
    // present. The harness then goes out of scope, and the fixture's count of live messages is the
    // actual check.
    Barrier(harness, barrier);
}

TEST_F(RouterTest, ACopySentStraightToTheRouterIsNotRoutedAgain)
{
    RouterHarness harness;
    ProbeController& subscriber =
        harness.AddProbe("SystemMonitor", Receiving({MEASUREMENT_DATA_MESSAGE, REMOTE_INDICATOR_TEST_MESSAGE}));
    harness.RegisterForAllCommands(subscriber);
    auto* copy = new MeasurementMessage;
    copy->MarkDeliveredCopy();  // as the router marks each copy it delivers
    copy->SetSource(&subscriber);
    copy->SetDestination(&harness.Router());
    ASSERT_TRUE(copy->Send());
    // The subscriber takes both types, so a routed measurement would have reached it before the
    // barrier and made the count two.
    Barrier(harness, subscriber);
    ASSERT_EQ(1u, subscriber.MessageCount());
    EXPECT_EQ(REMOTE_INDICATOR_TEST_MESSAGE, subscriber.Messages().front().code);
}

// Passes each data message another thread sent on through the router, in its own name, as a controller
// relaying what it was given does.
class Forwarder : public ProbeController
{
public:
    explicit Forwarder(const std::string& name, std::vector<DataMessageType> types)
        : ProbeController(name, NotStartedReceiving(std::move(types)))
    {
        // The base is told not to start the thread, and it starts here, when the object is already
        // a Forwarder. Started from the base constructor, the thread could call the base version
        // of ProcessDataMessage.
        Start();
    }

protected:
    bool ProcessDataMessage(DataMessage* message) override
    {
        const bool goOn = ProbeController::ProcessDataMessage(message);
        // The forwarder subscribes to the type it sends, so its own message comes back to it.
        // Without this test it would forward that one again, without end.
        if (message->GetSource() != this)
        {
            // SendMessage takes ownership of its argument, so it gets a clone and not the received
            // message. The clone must be routed even though the received message was itself a
            // delivered copy.
            MessageController::SendMessage(message->Clone(), GetControllerType(GetName()));
        }
        return goOn;
    }

private:
    // Static because it is called to build the argument for the base constructor, before there is
    // an object to call it on.
    static Options NotStartedReceiving(std::vector<DataMessageType> types)
    {
        Options options = Receiving(std::move(types));
        options.start = false;
        return options;
    }
};

TEST_F(RouterTest, AReceivedMessageThatAControllerForwardsIsDeliveredAgain)
{
    RouterHarness harness;
    ProbeController& engine = harness.AddProbe("MeasurementEngine");
    Forwarder& forwarder = harness.Adopt(new Forwarder("SystemMonitor", {MEASUREMENT_DATA_MESSAGE}));
    // The forwarder starts itself in its constructor, so the test waits for its subscription
    // before sending; a measurement routed earlier would miss it.
    ASSERT_TRUE(forwarder.WaitUntilRegistered());
    ProbeController& logger = harness.AddProbe("LoggingControl", Receiving({MEASUREMENT_DATA_MESSAGE}));
    harness.RegisterForAllCommands(engine);  // the names the sends resolve
    harness.RegisterForAllCommands(forwarder);

    MeasurementResults results;
    // The index identifies the measurement, so finding 42 in both records shows that the forwarded
    // clone kept the content.
    results.SetIndex(42);
    SendMeasurement(results);

    // The logger gets the engine's message and then the forwarded one; the forwarder its own back too.
    ASSERT_TRUE(logger.WaitForMessages(2));
    ASSERT_TRUE(forwarder.WaitForMessages(2));
    const auto received = logger.Messages();
    // The order is fixed: the forwarder can react at the earliest while the router is delivering
    // the engine's message, so its own message queues behind that one.
    EXPECT_EQ(&engine, received[0].source);
    EXPECT_EQ(&forwarder, received[1].source);
    for (const auto& record : received)
    {
        EXPECT_EQ(MEASUREMENT_DATA_MESSAGE, record.code);
        EXPECT_EQ(42, record.index);
    }
}

TEST_F(RouterTest, RegistrationsAreKeptOnceAndNamesAreFoundOnlyWhenRegistered)
{
    RouterHarness harness;
    ProbeController& monitor = harness.AddProbe("DeviceMonitor", Receiving({REMOTE_INDICATOR_TEST_MESSAGE}));
    MessagingControl& router = harness.Router();
    EXPECT_EQ(nullptr, router.GetControllerByName("DeviceMonitor"));  // data registrations give no name
    EXPECT_TRUE(router.RegisterForCommand(&monitor, COLLECT_MEASUREMENT));
    // A repeated registration is refused and not stored a second time.
    EXPECT_FALSE(router.RegisterForCommand(&monitor, COLLECT_MEASUREMENT));
    // The probe already subscribed to this type through its options, so both this call and the one
    // through the probe find it present.
    EXPECT_FALSE(router.RegisterForDataMessage(&monitor, REMOTE_INDICATOR_TEST_MESSAGE));
    EXPECT_FALSE(monitor.SubscribeDataMessage(REMOTE_INDICATOR_TEST_MESSAGE));
    EXPECT_EQ(&monitor, router.GetControllerByName("DeviceMonitor"));
    EXPECT_EQ(nullptr, router.GetControllerByName("Nobody"));
    // Asked twice on purpose: the failed lookup before must not have left an entry that this one
    // would find.
    EXPECT_EQ(nullptr, router.GetControllerByName("Nobody"));

    ASSERT_TRUE(monitor.SendCommand(COLLECT_MEASUREMENT));
    ASSERT_TRUE(monitor.WaitForMessages(1));
    Barrier(harness, monitor);
    // Had the refused registrations been stored, the command or the barrier would have arrived
    // more than once.
    EXPECT_EQ(2u, monitor.MessageCount());  // the command once, then the barrier
}

TEST_F(RouterTest, TheSendCallOwnsWhatItIsGiven)
{
    // Spans the calls with and without a router, so the error count at the end covers both.
    LogCapture log;
    // No router: not sent, and deleted (the fixture counts it).
    EXPECT_FALSE(MessageController::SendMessage(new MeasurementMessage, Controller::MeasurementEngine));
    EXPECT_FALSE(MessageController::SendMeasurementStatus("no router"));
    {
        RouterHarness harness;
        // There is nothing to delete here; the call just logs an error under the controller it was
        // given.
        EXPECT_FALSE(MessageController::SendMessage(nullptr, Controller::SystemControl));
        // The message is deleted although its sender is refused, so the caller does not free it in
        // this case either.
        EXPECT_FALSE(MessageController::SendMessage(new MeasurementMessage, Controller::Invalid));
        // Nobody registered as MeasurementEngine: the source cannot be resolved.
        EXPECT_FALSE(MessageController::SendMessage(new MeasurementMessage, Controller::MeasurementEngine));
    }
    std::vector<LogCapture::Entry> errors;
    for (const auto& entry : log.Entries())
    {
        // The capture also receives the traces of the harness, so the errors are picked out first.
        if (entry.level == ERROR_LOG_LEVEL)
        {
            errors.push_back(entry);
        }
    }
    // Five calls were refused but two errors logged: a null message and an invalid controller are
    // reported, a missing router or an unresolved source is not.
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ("Attempt to send NULL message", errors[0].text);
    EXPECT_EQ(Controller::SystemControl, errors[0].controller);
    EXPECT_EQ("Invalid Controller Type", errors[1].text);
    // The invalid type cannot serve as the origin of the text, so the error is logged under the
    // router's controller.
    EXPECT_EQ(Controller::MessagingControl, errors[1].controller);
}

TEST_F(RouterTest, StatusTextsGoToTheLoggerAndTheGuiAsTheEngine)
{
    RouterHarness harness;
    ProbeController& engine = harness.AddProbe("MeasurementEngine");
    // SendMeasurementStatus takes no controller and sends as the engine, so this registration must
    // come first.
    harness.RegisterForAllCommands(engine);
    ProbeController& logger = harness.AddProbe("LoggingControl", Receiving({MEASUREMENT_STATUS_MESSAGE}));
    ProbeController& gui = harness.AddProbe("UserInterfaceDataControl", Receiving({MEASUREMENT_STATUS_MESSAGE}));
    ASSERT_TRUE(MessageController::SendMeasurementStatus("Dark Count Measurement"));
    for (ProbeController* probe : {&logger, &gui})
    {
        ASSERT_TRUE(probe->WaitForMessages(1));
        const auto record = probe->Messages().front();
        EXPECT_EQ(MEASUREMENT_STATUS_MESSAGE, record.code);
        EXPECT_EQ("Dark Count Measurement", record.text);
        EXPECT_EQ(&engine, record.source);
    }
}

TEST_F(RouterTest, TheLogCallFiltersByLevelAndRefusesAnInvalidController)
{
    RouterHarness harness;
    ProbeController& systemControl = harness.AddProbe("SystemControl");
    harness.RegisterForAllCommands(systemControl);
    // The error about an invalid controller is logged as MessagingControl, so the router itself
    // must be resolvable for that text to reach the logger.
    harness.RegisterForAllCommands(harness.Router());
    ProbeController& logger = harness.AddProbe("LoggingControl", Receiving({LOGGING_DATA_MESSAGE}));
    SetLoggingLevel(NOTICE_LOG_LEVEL);
    LogCapture log;
    // Levels grow with detail, so debug lies above the notice limit and this text is filtered out.
    MessageController::LogMessage("debug text", DEBUG_LOG_LEVEL, Controller::SystemControl);
    // The given text is discarded and an error about the controller takes its place.
    MessageController::LogMessage("dropped", ERROR_LOG_LEVEL, Controller::Invalid);
    MessageController::LogMessage("notice text", NOTICE_LOG_LEVEL, Controller::SystemControl);
    // The last text logged; the router keeps the order, so the replacement error is already at the
    // logger.
    ASSERT_TRUE(logger.WaitForText("notice text"));
    std::vector<std::string> texts;
    std::vector<const ThreadControl*> sources;
    for (const auto& record : logger.Messages())
    {
        if (record.level > NOTICE_LOG_LEVEL)
        {
            continue;  // held start-up traces, logged before the level was raised
        }
        texts.push_back(record.text);
        sources.push_back(record.source);
    }
    EXPECT_EQ((std::vector<std::string>{"Invalid Controller Type", "notice text"}), texts);
    // Shows who each text is attributed to: the error to the router, the notice to the controller
    // that logged it.
    EXPECT_EQ((std::vector<const ThreadControl*>{&harness.Router(), &systemControl}), sources);
    std::vector<std::string> seenByTheHook;
    for (const auto& entry : log.Entries())
    {
        if (entry.level <= NOTICE_LOG_LEVEL)
        {
            seenByTheHook.push_back(entry.text);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"Invalid Controller Type", "notice text"}), seenByTheHook);
}

TEST_F(RouterTest, TheMapLockIsFreeWhileTheRouterSends)
{
    RouterHarness harness;
    ProbeController& subscriber = harness.AddProbe("SystemMonitor", Receiving({REMOTE_INDICATOR_TEST_MESSAGE}));
    harness.RegisterForAllCommands(subscriber);
    MessagingControl& router = harness.Router();
    std::vector<bool> lookupsDone;
    std::mutex lock;
    // Every trace of a delivery is logged in the router's thread while it sends; a lookup from another
    // thread then needs the map lock.
    MessageController::SetLogHook([&](const StdString& text, LogLevel, ControllerType) {
        // The message is also traced on its way to the router, so the receiver's name is needed to
        // pick out the delivery made by the router's thread.
        if (text.find("Data Message (REMOTE_INDICATOR_TEST_MESSAGE)") == std::string::npos ||
            text.find("To - SystemMonitor") == std::string::npos)
        {
            return;
        }
        // Detached, so that a lock held by this very thread shows as a time-out rather than a hang.
        auto result = std::make_shared<std::promise<ThreadControl*>>();
        std::future<ThreadControl*> lookup = result->get_future();
        std::thread([&router, result] { result->set_value(router.GetControllerByName("SystemMonitor")); }).detach();
        // If the router held the map lock while sending, the lookup could not finish before this
        // call returns, and the wait would end after five seconds with false.
        const bool done = lookup.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // Taken after the wait, so this mutex plays no part in the lookup being timed.
        std::lock_guard<std::mutex> guard(lock);
        lookupsDone.push_back(done);
    });
    ASSERT_TRUE(MessageController::SendMessage(new RemoteIndicatorTestMessage, Controller::SystemMonitor));
    ASSERT_TRUE(subscriber.WaitForMessages(1));
    // Waits for a hook call still in progress. The message can reach the subscriber before the
    // hook has stored its result, and the hook refers to locals of this test.
    MessageController::SetLogHook(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    // One delivery gives one lookup, so exactly one true is expected; an empty list would mean
    // that the trace was not seen.
    EXPECT_EQ(std::vector<bool>{true}, lookupsDone);
}
}  // namespace
