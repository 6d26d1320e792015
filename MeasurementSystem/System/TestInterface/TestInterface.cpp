/*
 * Follows the system's state commands and, in the test state, keeps at most one receiver at work,
 * whose test commands it carries out and answers over the same connection. A receiver that ends
 * says so in a message, on which HandleLinkDown joins it and starts the next. m_receiverLock
 * guards the receiver's life and the replies sent over its connection; m_stopLock guards m_killed
 * and m_stoppable, through which Kill reaches the receiver while another thread holds the first
 * lock. Where both are held, m_receiverLock is taken first.
 */
#include "System/TestInterface/TestInterface.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/GlobalConfigInfo.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Configuration/TestInterfaceConfigInfo.h"
#include "Frameworks/Messaging/AdcStatusMessage.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/TestCommandMessage.h"
#include "Frameworks/Messaging/TestDigitalInputPinsMessage.h"
#include "Frameworks/Messaging/TestDigitalOutputPinsMessage.h"
#include "Frameworks/Messaging/TestPWMMessage.h"
#include "Frameworks/Messaging/TimerCompleteMessage.h"
#include "System/SystemControl/SystemConfiguration.h"

// The thread, its messages and the link to the test server; the test commands are in
// TestInterfaceCommands.cpp.

namespace
{
// The least time between the starts of two receivers, so that a server that refuses or drops the
// link is not tried without a break.
constexpr auto kReceiverSpacing = std::chrono::seconds(1);

// No receiver could be started on entering the test state, or after a link went down.
void LogNoReceiver()
{
    MessageController::LogMessage("TestInterface::ProcessCommandMessage  Unable to transistion into \"TEST_STATE\"",
                                  ERROR_LOG_LEVEL, Controller::TestInterface);
}
}  // namespace

TestInterface::TestInterface()
    : ThreadControl(Controller::TestInterface), m_credits(FrameCredits::Create(ReceiverThread::kFramesWaitingLimit))
{
    // Comes last, as the new thread may run at once and needs the credit pool in place.
    StartThread();
}

TestInterface::~TestInterface()
{
    m_timer.Stop();
    std::lock_guard<std::mutex> lock(m_receiverLock);
    // After a Kill there is no receiver left and this returns at once; otherwise the receiver may
    // still be running and is told to stop before the join.
    StopReceiverLocked(true);
}

void TestInterface::Kill()
{
    {
        // First, without m_receiverLock: a reply blocked in its send on a server that does not read
        // holds that lock until the send returns, which stopping the link makes it do at once.
        std::lock_guard<std::mutex> lock(m_stopLock);
        // Set under the same lock as the look at m_stoppable: a start on another thread has either
        // stored its receiver, which is killed here, or finds m_killed set and creates none.
        m_killed = true;
        if (m_stoppable != nullptr)
        {
            m_stoppable->Kill();
        }
    }
    {
        // Killed already, if there is one: only joined and deleted here.
        std::lock_guard<std::mutex> lock(m_receiverLock);
        StopReceiverLocked(false);
    }
    ThreadControl::Kill();
}

bool TestInterface::IsKilled()
{
    std::lock_guard<std::mutex> lock(m_stopLock);
    return m_killed;
}

int TestInterface::Exit()
{
    return ThreadControl::Exit();
}

bool TestInterface::Initialize()
{
    m_startInTestMode = false;
    m_systemCommandPending = false;
    m_testStatus = NotInTestState;
    // ReadConfiguration returns true in every case, so registration alone decides the result; if
    // it fails, the configuration is not read.
    return InitializeAndRegister() && ReadConfiguration();
}

bool TestInterface::DoRegistration()
{
    return SubscribeDataMessages(
        {
            {MEASUREMENT_DATA_MESSAGE,
             "TestInterface::DoRegistration  Unable to register data message \"MEASUREMENT_DATA_MESSAGE\""},
            {TEST_COMMAND_DATA_MESSAGE,
             "TestInterface::DoRegistration  Unable to register data message \"TEST_COMMAND_DATA_MESSAGE\""},
            {ADC_STATUS_MESSAGE,
             "TestInterface::DoRegistration  Unable to register data message \"ADC_STATUS_MESSAGE\""},
            {TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE,
             "TestInterface::DoRegistration  Unable to register message TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE"},
            {TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE,
             "TestInterface::DoRegistration  Unable to register message TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE"},
            {TEST_PWM_DATA_MESSAGE, "TestInterface::DoRegistration  Unable to register message TEST_PWM_DATA_MESSAGE"},
        },
        OnRefusal::TryTheRest);
}

bool TestInterface::ReadConfiguration()
{
    Log("Gathering Configuration Information for - " + GetName(), DEBUG_LOG_LEVEL);
    SystemConfigurationFile* file = GetSystemConfiguration();
    const ConfigurationReader link(file != nullptr ? file->GetTestInterfaceConfigInfo() : nullptr,
                                   TestInterfaceConfigInfo::kSectionName, "TestInterface::ReadConfiguration",
                                   Controller::TestInterface);
    const ConfigurationReader general(file != nullptr ? file->GetGlobalConfigInfo() : nullptr,
                                      GlobalConfigInfo::kSectionName, "TestInterface::ReadConfiguration",
                                      Controller::TestInterface);
    m_startInTestMode = link.GetBool("StartInTestMode", false);
    m_serialNumber = general.GetText("SerialNumber", "InvalidSerialNumber");
    m_deviceId = general.GetText("DeviceID", "InvalidDevice");
    // An absent key is no failure, as each read above names its own default.
    return true;
}

bool TestInterface::CheckStartInTestMode()
{
    if (m_startInTestMode)
    {
        SendCommand(MOVE_TO_TEST);
        // Cleared after one request. Otherwise each later move to running would lead straight back
        // to the test state.
        m_startInTestMode = false;
    }
    return true;
}

bool TestInterface::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return true;
    }
    const int command = message->GetCommand();
    switch (command)
    {
    case MOVE_TO_IDLE:
    case MOVE_TO_RUNNING:
    case MOVE_TO_SHUTDOWN:
        StopTestReceiver();
        FollowStateCommand(command);
        m_testStatus = NotInTestState;
        SetWaitTimeout(-1);
        // Only running leads on to the test state; idle and shutdown leave m_startInTestMode as it
        // is.
        if (command == MOVE_TO_RUNNING)
        {
            CheckStartInTestMode();
        }
        break;
    case MOVE_TO_TEST:
        FollowStateCommand(command);
        m_testStatus = Ready;
        SetWaitTimeout(-1);
        // Back in the test state, whatever a system command did has taken effect: a link that drops
        // from now on is replaced.
        m_systemCommandPending = false;
        if (!StartTestReceiver())
        {
            LogNoReceiver();
        }
        break;
    default:
        break;
    }
    return true;
}

bool TestInterface::ProcessDataMessage(DataMessage* message)
{
    if (message == nullptr)
    {
        return true;
    }
    // The hardware tests use one message type for request and answer, so the direction decides:
    // only an answer is relayed to the server.
    const bool response = message->GetDirection() == RESPONSE_DIRECTION;
    switch (message->GetDataType())
    {
    case TEST_COMMAND_DATA_MESSAGE:
    {
        // The data type alone decides the cast, so whoever sends this type must send a
        // TestCommandMessage.
        auto* command = static_cast<TestCommandMessage*>(message);
        // Looked at before the state, because a receiver that has ended must be joined in any
        // state. A command outside the test state is passed over, and its credit goes with the
        // message.
        if (command->IsLinkDown())
        {
            HandleLinkDown(command->GetLink());
        }
        else if (GetState() == TEST_STATE)
        {
            m_testStatus = CommandArrived;
            // A hardware request keeps it until its answer is relayed; any other command lets it go here.
            m_commandCredit = command->TakeCredit();
            ProcessTestCommand(command);
            // Kept here, the credit would stay out until the next command arrives, and the
            // receiver could read one frame less ahead.
            m_commandCredit.reset();
        }
        break;
    }
    case TIMER_COMPLETION_DATA_MESSAGE:
        ProcessTimerCompletion(static_cast<TimerCompleteMessage*>(message));
        break;
    case MEASUREMENT_DATA_MESSAGE:
        ProcessMeasurementData(message);
        break;
    case ADC_STATUS_MESSAGE:
        if (response)
        {
            // The lambda below refers to this local list, so RelayHardwareResponse has to call it
            // before returning and must not store it. The same holds for the pins and texts of the
            // other answers.
            const std::list<AdcSample> samples = static_cast<AdcStatusMessage*>(message)->GetAdcStatusInfo().GetSamples();
            RelayHardwareResponse(ADC_STATUS_MESSAGE, [&samples](PayloadContainer& reply) { reply.AddSamples(samples); });
            std::printf("%s, %d\n", __FILE__, __LINE__);
            std::fflush(stdout);
        }
        break;
    case TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE:
        if (response)
        {
            const std::vector<uint8_t> pins = static_cast<TestDigitalInputPinsMessage*>(message)->GetPinValues();
            RelayHardwareResponse(TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE,
                                  [&pins](PayloadContainer& reply) { reply.AddBytes(pins); });
        }
        break;
    case TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE:
        if (response)
        {
            const StdString text = static_cast<TestDigitalOutputPinsMessage*>(message)->GetValueText();
            RelayHardwareResponse(TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE,
                                  [&text](PayloadContainer& reply) { reply.AddString(text); });
        }
        break;
    case TEST_PWM_DATA_MESSAGE:
        if (response)
        {
            const StdString text = static_cast<TestPWMMessage*>(message)->GetValueText();
            RelayHardwareResponse(TEST_PWM_DATA_MESSAGE, [&text](PayloadContainer& reply) { reply.AddString(text); });
        }
        break;
    default:
        break;
    }
    return true;
}

// --- The link ---

bool TestInterface::StartTestReceiver()
{
    std::lock_guard<std::mutex> lock(m_receiverLock);
    // HandleLinkDown holds the lock already and calls the Locked form directly, since one thread
    // may not take this mutex twice.
    return StartTestReceiverLocked();
}

bool TestInterface::StartTestReceiverLocked()
{
    // Held until the new receiver is in m_stoppable. Released earlier, it would let Kill slip in
    // between and then join a receiver that nobody had told to stop.
    std::lock_guard<std::mutex> lock(m_stopLock);
    if (m_killed)
    {
        return false;
    }
    // A receiver already there counts as success, even one that has ended and whose notice is
    // still queued: that notice brings its replacement.
    if (m_receiver != nullptr)
    {
        return true;
    }
    // A link that drops 0.3 s after its start time gets a successor that waits another 0.7 s;
    // after one that held for 5 s the next starts at once.
    const ReceiverThread::Clock::time_point start = std::max(ReceiverThread::Clock::now(), m_nextReceiverStart);
    // A failed allocation gives a null receiver, and so the false below, instead of an exception.
    m_receiver.reset(new (std::nothrow) ReceiverThread(start, m_credits));
    m_stoppable = m_receiver.get();
    m_nextReceiverStart = start + kReceiverSpacing;
    return m_receiver != nullptr;
}

void TestInterface::StopTestReceiver()
{
    // In an ordinary change of state the receiver stays, and a later StartTestReceiver finds and
    // keeps it. Only a pending system command ends the link here.
    if (m_systemCommandPending)
    {
        std::lock_guard<std::mutex> lock(m_receiverLock);
        StopReceiverLocked(true);
    }
}

// Needs m_receiverLock held. Without kill the receiver must have ended by itself or been told to
// stop already, or the join would wait for as long as the link lasts.
void TestInterface::StopReceiverLocked(bool kill)
{
    if (m_receiver == nullptr)
    {
        return;
    }
    if (kill)
    {
        m_receiver->Kill();
    }
    if (m_receiver->HasThread() && !m_receiver->Join())
    {
        MessageController::LogMessage("TestInterface::ProcessDataMessage  Error within pthread_join",
                                      EMERGENCY_LOG_LEVEL, Controller::TestInterface);
    }
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        // Cleared before the receiver is deleted, so that a Kill from another thread cannot call
        // into a deleted object.
        m_stoppable = nullptr;
    }
    // Closes the connection, now that no thread uses it.
    m_receiver.reset();
    // The client was part of the receiver, so m_response must not go on pointing to it.
    m_response.SetClient(nullptr);
}

void TestInterface::HandleLinkDown(uint64_t link)
{
    std::lock_guard<std::mutex> lock(m_receiverLock);
    // The notice of a receiver stopped earlier: its successor is not touched.
    if (m_receiver == nullptr || m_receiver->GetLink() != link)
    {
        return;
    }
    // Joined without a kill, as the notice comes from a thread on its way out. It has to be gone
    // before the start below, which would otherwise keep it and create nothing.
    StopReceiverLocked(false);
    // Tested from left to right: outside the test state or with a system command pending no start
    // is tried, and a start refused because of Kill is not logged as a failure.
    if (GetState() == TEST_STATE && !m_systemCommandPending && !StartTestReceiverLocked() && !IsKilled())
    {
        LogNoReceiver();
    }
}

void TestInterface::Reply(CommandResponse& response)
{
    // The connection belongs to the receiver, and with the lock held no other thread can delete it
    // in the middle of the send.
    std::lock_guard<std::mutex> lock(m_receiverLock);
    response.SendResponse();
}
