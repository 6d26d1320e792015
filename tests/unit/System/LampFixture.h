/*
 * Runs controllers against a simulated board and records the messages they exchange. A test loads
 * a configuration, adds probes and starts controllers, all held by one router harness; each data
 * message a probe handles becomes a flat record, which the test thread reads under a lock. Log
 * texts and lit lamp pins show the rest of the outcome. SetUp takes the live message count before
 * anything is built, and TearDown compares it once the router is gone, so a test must leave no
 * message of its own alive.
 */
#ifndef TESTS_UNIT_SYSTEM_LAMPFIXTURE_H
#define TESTS_UNIT_SYSTEM_LAMPFIXTURE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Drivers/SoundFixture.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/PeriodicHardwareTestMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorAudioControlMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorControlMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorTestMessage.h"
#include "System/Probes.h"
#include "System/SystemConfigurationText.h"
#include "System/SystemControl/SystemConfiguration.h"
#include "support/LampLines.h"
#include "support/LogCapture.h"
#include "support/Processes.h"
#include "support/ProbeController.h"
#include "support/RouterHarness.h"
#include "support/SoundTools.h"

// What a probe saw of one of the lamp's messages; the fields that its type does not carry stay -1.
struct LampRecord
{
    int type = -1;
    int direction = -1;
    int water = -1;
    int analyzer = -1;
    int selector = -1;
    int item = -1;
    // 0 or 1 once a message with a result was seen, so a failed test stays distinct from a message
    // that has no result.
    int result = -1;
    int action = -1;
    int testId = -1;
    std::string file;
};

// A probe that keeps the payloads of the lamp's, the monitors' and the self-tests' messages.
class LampProbe : public ProbeController
{
public:
    LampProbe(const std::string& name, std::vector<DataMessageType> types)
        : ProbeController(name, Options{{}, std::move(types), -1, false})
    {
        // Both members are built before this body runs, so the probe can append to m_seen as soon
        // as it is started.
        Start();
    }

    // Returns copies in order of arrival, so the caller can keep them while the probe goes on
    // recording. The list is empty when nothing matches: wait for a record before taking back().
    std::vector<LampRecord> Seen(int type, int direction) const
    {
        std::lock_guard<std::mutex> lock(m_seenLock);
        std::vector<LampRecord> found;
        for (const LampRecord& record : m_seen)
        {
            if (record.type == type && record.direction == direction)
            {
                found.push_back(record);
            }
        }
        return found;
    }

    bool WaitForSeen(int type, int direction, size_t count, std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        // The count is a total since the probe was made, not a number of new messages: after three
        // answers, wait for four to catch the next one.
        return WaitUntil([&](const std::vector<Record>&) { return Seen(type, direction).size() >= count; }, bound);
    }

protected:
    bool ProcessDataMessage(DataMessage* message) override
    {
        LampRecord record;
        record.type = message->GetDataType();
        record.direction = message->GetDirection();
        // The payload is chosen by the message's class, not by its type number. A message of
        // another class still leaves a record with its type and direction.
        if (auto* colors = dynamic_cast<RemoteIndicatorControlMessage*>(message))
        {
            record.water = colors->GetWaterStatus();
            record.analyzer = colors->GetAnalyzerStatus();
            record.selector = colors->GetIndicatorSelector();
        }
        else if (auto* test = dynamic_cast<RemoteIndicatorTestMessage*>(message))
        {
            record.item = test->GetTestItem();
            record.result = test->GetResult() ? 1 : 0;
        }
        else if (auto* audio = dynamic_cast<RemoteIndicatorAudioControlMessage*>(message))
        {
            record.action = audio->GetAction();
            record.file = audio->GetFileName();
        }
        else if (auto* hardware = dynamic_cast<PeriodicHardwareTestMessage*>(message))
        {
            record.testId = hardware->GetTestId();
            record.result = hardware->GetResult() ? 1 : 0;
        }
        {
            // The lock ends with this block, so it is not held while the base handles the message;
            // WaitForSeen takes it from inside the base's wait.
            std::lock_guard<std::mutex> lock(m_seenLock);
            m_seen.push_back(record);
        }
        // Called last, so that Seen already holds the record by the time the base deals with the
        // message.
        return ProbeController::ProcessDataMessage(message);
    }

private:
    mutable std::mutex m_seenLock;
    std::vector<LampRecord> m_seen;
};

// A simulated board whose aplay plays for 100 ms, its sound tools on PATH, the real router, the
// configuration holder, every log text, and the count of live messages checked at the end.
class LampFixture : public SoundFixture
{
protected:
    void SetUp() override
    {
        m_liveAtStart = MessageBase::GetLiveCount();
        SoundFixture::SetUp();
        m_harness = std::make_unique<RouterHarness>();
    }

    void TearDown() override
    {
        // The controllers must be gone before their configuration and board are. A derived
        // TearDown may have reset the harness already; a second reset does nothing.
        m_harness.reset();
        SetSystemConfiguration(nullptr);
        SoundFixture::TearDown();
        EXPECT_EQ(m_liveAtStart, MessageBase::GetLiveCount()) << "messages leaked or deleted twice";
    }

    // Loads a configuration of the given sections into the process-wide holder. The texts about the
    // sections it lacks are not kept.
    bool LoadConfiguration(const std::string& sections)
    {
        const std::string path = m_root / "/configuration.xml";
        TempRoot::WriteText(path, ConfigurationText(sections));
        auto* file = new SystemConfigurationFile;
        if (!file->LoadFile(path.c_str()) || !file->GetXML())
        {
            // Until the holder is given the file, it belongs to this function.
            delete file;
            return false;
        }
        // This drops every text logged so far, not just those of the load, so call it before the
        // part whose log matters.
        m_log.Clear();
        return SetSystemConfiguration(file);
    }

    std::string ConfigurationPath() const { return m_root / "/configuration.xml"; }

    // A controller of the test, registered by name (it sends in its own name).
    template <typename Controller>
    Controller& StartController(Controller* controller)
    {
        // The returned reference is good only while m_harness lives.
        m_harness->Adopt(controller);
        m_harness->RegisterForAllCommands(*controller);
        return *controller;
    }

    // Waits until the controller has started and follows commands: its subscriptions are in place then.
    static void WaitUntilIdle(ThreadControl& controller)
    {
        auto* command = new CommandMessage;
        command->SetCommand(MOVE_TO_IDLE);
        // Source and destination are both the controller, so the command is meant for it alone and
        // leaves the others' states as they are.
        command->SetSource(&controller);
        command->SetDestination(&controller);
        // A failed assertion leaves only this function; the calling test runs on.
        ASSERT_TRUE(command->Send());
        ASSERT_TRUE(WaitUntil([&] { return controller.GetState() == IDLE_STATE; }, std::chrono::seconds(30)))
            << controller.GetName();
    }

    LampProbe& AddLampProbe(const std::string& name, std::vector<DataMessageType> types)
    {
        auto* probe = new LampProbe(name, std::move(types));
        StartController(probe);
        // A message sent before the probe is registered would pass it by.
        EXPECT_TRUE(probe->WaitUntilRegistered()) << name;
        return *probe;
    }

    static bool Send(MessageBase* message, ControllerType source)
    {
        return MessageController::SendMessage(message, source);
    }

    // Three ints in the order selector, analyzer, water: a swapped pair still compiles, and
    // LampRecord lists water first.
    static RemoteIndicatorControlMessage* ColorRequest(int selector, int analyzer, int water)
    {
        auto* request = new RemoteIndicatorControlMessage;
        request->SetIndicatorSelector(selector);
        request->SetAnalyzerStatus(analyzer);
        request->SetWaterStatus(water);
        return request;
    }

    static MeasurementMessage* Measurement(double chlorine)
    {
        // Only the chlorine value is set; the other results keep their defaults.
        MeasurementResults results;
        results.SetChlorine(chlorine);
        auto* message = new MeasurementMessage;
        message->SetMeasurementResults(results);
        return message;
    }

    std::string LitPins() const { return LitLampPins(m_root.Path()); }

    // Players of the lamp: children of this process that have not ended.
    static std::vector<pid_t> Players()
    {
        std::vector<pid_t> players;
        for (const auto& child : Processes::ChildrenOf(getpid()))
        {
            // State Z is a child that has exited but has not been waited for; it is still listed,
            // though it no longer plays.
            if (child.second != 'Z')
            {
                players.push_back(child.first);
            }
        }
        return players;
    }

    // The error texts logged so far.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const LogCapture::Entry& entry : m_log.Entries())
        {
            // Lower levels are more severe, so this takes errors and anything worse.
            if (entry.level <= ERROR_LOG_LEVEL)
            {
                errors.push_back(entry.text);
            }
        }
        return errors;
    }

    LogCapture m_log;
    std::unique_ptr<RouterHarness> m_harness;

private:
    long m_liveAtStart = 0;
};

#endif
