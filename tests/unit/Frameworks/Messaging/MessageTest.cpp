/*
 * Checks how a message gets its source and destination, when it can be sent and what a clone
 * carries over. Most tests address messages by thread pointer with no router present; the router
 * tests open a RouterHarness, and ids and names then resolve to the threads registered for
 * commands. The router pointer is shared by the whole process, so it is set just while a harness
 * is in scope. Probes made with NotStarted leave sent messages in their queue, where a test can
 * still read them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MessageBase.h"
#include "support/LiveMessageCheck.h"
#include "support/ProbeController.h"
#include "support/RouterHarness.h"

namespace
{
// With the thread not running, nothing takes messages out of the probe's queue, so a sent message
// stays there unchanged.
ProbeController::Options NotStarted()
{
    ProbeController::Options options;
    options.start = false;
    return options;
}

class MessageTest : public LiveMessageCheck
{
};

TEST_F(MessageTest, ANewMessageIsUnaddressedAndStampedNow)
{
    // The two times bracket both constructions, so the stamps need no tolerance. The comparisons
    // allow equality because the clock may not advance in between.
    const TimeInfo before;
    CommandMessage command;
    MeasurementMessage data;
    const TimeInfo after;
    for (const MessageBase* message : {static_cast<const MessageBase*>(&command), static_cast<const MessageBase*>(&data)})
    {
        EXPECT_EQ(0, message->GetSendCount());
        EXPECT_EQ(nullptr, message->GetSource());
        EXPECT_EQ(nullptr, message->GetDestination());
        EXPECT_TRUE(message->GetSourceName().empty());
        EXPECT_TRUE(message->GetDestinationName().empty());
        EXPECT_LE(before, message->GetTimeStamp());
        EXPECT_GE(after, message->GetTimeStamp());
    }
    EXPECT_TRUE(command.IsCommand());
    // -1 is the command a message holds until SetCommand is called.
    EXPECT_EQ(-1, command.GetCommand());
    EXPECT_FALSE(data.IsCommand());
    EXPECT_EQ(MEASUREMENT_DATA_MESSAGE, data.GetDataType());
    EXPECT_EQ(REQUEST_DIRECTION, data.GetDirection());
}

TEST_F(MessageTest, SendNeedsASourceAndADestination)
{
    ProbeController thread("Probe", NotStarted());
    struct Case
    {
        ThreadControl* source;
        ThreadControl* destination;
    };
    // The three incomplete pairs: neither end, source alone, destination alone. A refused send
    // does not raise the send count and does not take over the message, which is why it can live
    // on the stack here.
    for (const Case& c : {Case{nullptr, nullptr}, Case{&thread, nullptr}, Case{nullptr, &thread}})
    {
        CommandMessage message;
        message.SetSource(c.source);
        message.SetDestination(c.destination);
        EXPECT_FALSE(message.Send());
        EXPECT_EQ(0, message.GetSendCount());
    }
}

TEST_F(MessageTest, AClonePointsWhereTheOriginalDidButHasNoNames)
{
    ProbeController source("Source", NotStarted());
    ProbeController destination("Destination", NotStarted());
    // Allocated with new and not deleted here, because a successful Send hands it to the
    // destination's queue.
    auto* original = new CommandMessage;
    original->SetCommand(PRIME_SYSTEM);
    original->SetSource(&source);
    original->SetDestination(&destination);
    ASSERT_TRUE(original->Send());  // now owned by destination's queue; still alive there
    EXPECT_EQ("Source", original->GetSourceName());

    // Read after the send, so the queued original is already counted and the clone must raise the
    // number by exactly one.
    const long live = MessageBase::GetLiveCount();
    std::unique_ptr<MessageBase> copy(original->Clone());
    EXPECT_EQ(live + 1, MessageBase::GetLiveCount());
    auto* command = dynamic_cast<CommandMessage*>(copy.get());
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(PRIME_SYSTEM, command->GetCommand());
    // The clone takes over the send count of 1 and the time stamp, so sending it once more would
    // bring the count to 2.
    EXPECT_EQ(1, command->GetSendCount());
    EXPECT_EQ(original->GetTimeStamp(), command->GetTimeStamp());
    EXPECT_EQ(&source, command->GetSource());
    EXPECT_EQ(&destination, command->GetDestination());
    EXPECT_TRUE(command->GetSourceName().empty());
    EXPECT_TRUE(command->GetDestinationName().empty());
}

TEST_F(MessageTest, ANullDestinationClearsThePointerAndKeepsTheName)
{
    ProbeController thread("Probe", NotStarted());
    CommandMessage message;
    message.SetDestination(&thread);
    // The name comes from the first call and survives this one, so a filled name does not prove
    // that the message has a destination.
    message.SetDestination(nullptr);
    EXPECT_EQ(nullptr, message.GetDestination());
    EXPECT_EQ("Probe", message.GetDestinationName());
}

TEST_F(MessageTest, WithoutARouterAddressingByIdLeavesTheSourceUnresolved)
{
    ASSERT_EQ(nullptr, MessageBase::GetMessagingControl());
    ProbeController thread("Probe", NotStarted());
    CommandMessage message;
    message.SetSource(&thread);
    // Both ends are valid at this point, so the send below can fail just because SetSourceById
    // replaced the source pointer with null.
    message.SetDestination(&thread);
    message.SetSourceById(Controller::SystemControl);
    EXPECT_EQ(nullptr, message.GetSource());
    EXPECT_EQ("SystemControl", message.GetSourceName());
    EXPECT_FALSE(message.Send());
    message.SetDestinationByName("SystemMonitor");
    EXPECT_EQ("SystemMonitor", message.GetDestinationName());
}

TEST_F(MessageTest, TheRouterResolvesRegisteredNamesAndOutOfRangeIdsMeanTheRouter)
{
    RouterHarness harness;
    ProbeController& monitor = harness.AddProbe("DeviceMonitor");
    harness.RegisterForAllCommands(monitor);
    // The router is registered like the other threads, and the ids below resolve to it.
    harness.RegisterForAllCommands(harness.Router());

    CommandMessage message;
    message.SetDestinationById(Controller::DeviceMonitor);
    EXPECT_EQ(&monitor, message.GetDestination());
    message.SetSourceByName("DeviceMonitor");
    EXPECT_EQ(&monitor, message.GetSource());
    // Both ids lie outside the controller range and fall back to the router, whereas an unknown
    // name further down gives null.
    for (int id : {9, -1})
    {
        message.SetSourceById(id);
        EXPECT_EQ(&harness.Router(), message.GetSource()) << id;
        EXPECT_EQ("MessagingControl", message.GetSourceName()) << id;
    }
    // The destination was the monitor until now; an unknown name clears that pointer but is itself
    // kept as the destination name.
    message.SetDestinationByName("NoSuchThread");
    EXPECT_EQ(nullptr, message.GetDestination());
    EXPECT_EQ("NoSuchThread", message.GetDestinationName());
}

TEST_F(MessageTest, TheRouterPointerIsProcessWide)
{
    EXPECT_FALSE(MessageBase::SetMessagingControl(nullptr));
    EXPECT_EQ(nullptr, MessageBase::GetMessagingControl());
    {
        // The harness installs its router when built and removes it when destroyed, hence the
        // inner scope.
        RouterHarness harness;
        EXPECT_EQ(&harness.Router(), MessageBase::GetMessagingControl());
    }
    EXPECT_EQ(nullptr, MessageBase::GetMessagingControl());
}
}  // namespace
