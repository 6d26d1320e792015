/*
 * Runs the router under load from eight sender threads and then checks what arrived. Each sender
 * logs a text, sends a numbered measurement and sends an indicator message per round, while late
 * subscriptions are added and one receiver is killed. All of it passes through the router's single
 * queue, so a last text sent after the joins marks the point where the earlier messages have been
 * routed. The recorded texts and indices are then checked for losses, duplicates and order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/RemoteIndicatorTestMessage.h"
#include "support/LiveMessageCheck.h"
#include "support/ProbeController.h"
#include "support/RouterHarness.h"

namespace
{
using Options = ProbeController::Options;

Options StressedReceiving(std::vector<DataMessageType> types)
{
    Options options;
    options.dataTypes = std::move(types);
    return options;
}

class RouterStressTest : public LiveMessageCheck
{
};

// Eight threads register, log and send while the router routes (tracing every post) and one of the
// receivers is killed halfway. Nothing may be lost, duplicated, reordered per sender, leaked or freed
// twice.
TEST_F(RouterStressTest, EightSendersWhileRegistrationsChangeAndAReceiverIsKilled)
{
    constexpr int kSenders = 8;
    // Gives 8 * 500 = 4000 measurements, which the monitor and the gui must each receive in full.
    constexpr int kPerSender = 500;
    RouterHarness harness;
    ProbeController& logger = harness.AddProbe("LoggingControl", StressedReceiving({LOGGING_DATA_MESSAGE}));
    ProbeController& monitor = harness.AddProbe("SystemMonitor", StressedReceiving({MEASUREMENT_DATA_MESSAGE}));
    ProbeController& gui = harness.AddProbe("UserInterfaceDataControl", StressedReceiving({MEASUREMENT_DATA_MESSAGE}));
    // Has the same subscription as the monitor and the gui, so its death would show there if it
    // disturbed delivery to the others.
    ProbeController& victim = harness.AddProbe("TestInterface", StressedReceiving({MEASUREMENT_DATA_MESSAGE}));
    ProbeController& engine = harness.AddProbe("MeasurementEngine");
    for (ThreadControl* thread : std::vector<ThreadControl*>{&logger, &monitor, &gui, &victim, &engine})
    {
        // The senders name MeasurementEngine and SystemMonitor as sources, and those names resolve
        // once the threads are registered for commands.
        harness.RegisterForAllCommands(*thread);
    }
    // One late subscriber per sender, registered by that sender while messages flow.
    std::vector<ProbeController*> late;
    // Created before the senders start, so the vector is just read while they run.
    for (int s = 0; s < kSenders; ++s)
    {
        late.push_back(&harness.AddProbe("Late" + std::to_string(s)));
    }

    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
    {
        // s is captured by value because the loop changes it; the rest is captured by reference
        // and outlives the threads, which are joined below.
        senders.emplace_back([&, s] {
            // Holds the senders back until all of them exist, so that their work overlaps.
            while (!go)
            {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPerSender; ++i)
            {
                // At i = 125, ahead of this round's indicator message, so 375 messages from this
                // sender alone follow the subscription.
                if (i == kPerSender / 4)
                {
                    harness.Router().RegisterForDataMessage(late[s], REMOTE_INDICATOR_TEST_MESSAGE);
                    harness.Router().RegisterForCommand(late[s], PRIME_SYSTEM);
                }
                // One sender kills the receiver, at i = 250, while the other senders may still be
                // posting.
                if (s == 0 && i == kPerSender / 2)
                {
                    victim.Kill();
                }
                MessageController::LogMessage("stress " + std::to_string(s) + " " + std::to_string(i), ERROR_LOG_LEVEL,
                                              Controller::MeasurementEngine);
                auto* measurement = new MeasurementMessage;
                MeasurementResults results;
                // Makes the index unique and keeps the sender readable: sender 3 in round 7 gives
                // 1507, and 1507 / 500 is 3 again.
                results.SetIndex(s * kPerSender + i);
                measurement->SetMeasurementResults(results);
                EXPECT_TRUE(MessageController::SendMessage(measurement, Controller::MeasurementEngine));
                MessageController::SendMessage(new RemoteIndicatorTestMessage, Controller::SystemMonitor);
            }
        });
    }
    go = true;
    for (std::thread& sender : senders)
    {
        sender.join();
    }
    // Everything the senders posted is queued at the router ahead of this text.
    MessageController::LogMessage("stress end", ERROR_LOG_LEVEL, Controller::MeasurementEngine);
    ASSERT_TRUE(logger.WaitForText("stress end", std::chrono::seconds(120)));

    std::set<std::string> logged;
    for (const auto& record : logger.Messages())
    {
        // The logger also receives the router's traces; the seven-character prefix picks out the
        // test's own texts, including the end text.
        if (record.text.compare(0, 7, "stress ") == 0)
        {
            EXPECT_TRUE(logged.insert(record.text).second) << "twice: " << record.text;
        }
    }
    // 4000 texts from the senders plus the end text make 4001.
    EXPECT_EQ(static_cast<size_t>(kSenders * kPerSender + 1), logged.size());

    for (ProbeController* receiver : {&monitor, &gui})
    {
        ASSERT_TRUE(receiver->WaitForMessages(kSenders * kPerSender));
        std::map<int, int> lastIndexOfSender;
        const auto records = receiver->Messages();
        EXPECT_EQ(static_cast<size_t>(kSenders * kPerSender), records.size());
        std::set<int> indices;
        for (const auto& record : records)
        {
            EXPECT_EQ(MEASUREMENT_DATA_MESSAGE, record.code);
            // One send to the router and one from the router to the receiver.
            EXPECT_EQ(2, record.sendCount);
            indices.insert(record.index);
            // Each sender's results arrive in the order it sent them.
            const int sender = record.index / kPerSender;
            const auto last = lastIndexOfSender.find(sender);
            // The first result of a sender has no predecessor to compare with.
            if (last != lastIndexOfSender.end())
            {
                EXPECT_LT(last->second, record.index);
            }
            lastIndexOfSender[sender] = record.index;
        }
        // 4000 records with 4000 different indices mean that none was lost and none came twice.
        EXPECT_EQ(static_cast<size_t>(kSenders * kPerSender), indices.size());
    }
    EXPECT_TRUE(victim.WaitUntilExited());
    // How many it handled before the kill depends on timing, so there is just an upper bound.
    EXPECT_LE(victim.MessageCount(), static_cast<size_t>(kSenders * kPerSender));
    for (ProbeController* subscriber : late)
    {
        // Other senders' messages may arrive too, depending on when the subscription took effect,
        // so the exact count is open.
        EXPECT_GT(subscriber->MessageCount(), 0u);
    }
}
}  // namespace
