/*
 * Looks up a command's code in a table of ranges and runs the action found, with m_response
 * holding the command being answered. System, information and pattern commands that have an answer
 * send it at once. A timed measurement gathers its results in m_response and replies when the
 * count is used up, with m_timer driving the repetitions. Hardware requests go out as data
 * messages and queue in m_pendingReplies by type, so their answers may come after later commands.
 * ProcessTestCommand must run first, since it ties m_response to the link that the handlers answer
 * on.
 */
#include "System/TestInterface/TestInterface.h"

#include <algorithm>
#include <new>
#include <string>

#include "Frameworks/Messaging/AdcStatusMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/TestCommandMessage.h"
#include "Frameworks/Messaging/TestDigitalInputPinsMessage.h"
#include "Frameworks/Messaging/TestDigitalOutputPinsMessage.h"
#include "Frameworks/Messaging/TestPWMMessage.h"
#include "Frameworks/Messaging/TimerCompleteMessage.h"
#include "Frameworks/Utilities/TimeSpec.h"

// The test server's commands: the dispatch by code, the system, information and timed commands, and the
// hardware requests that the engine answers.

namespace
{
// A new value needs a row in kCommandRanges and a case in ProcessTestCommand's switch.
enum class Action
{
    System,
    AnalogInput,
    DigitalInput,
    DigitalOutput,
    PWM,
    DeviceInfo,
    TestPattern,
    TimedMeasurement,
    Nothing
};

struct CommandRange
{
    uint16_t first;
    uint16_t last;
    Action action;
};

// The test server's command codes, both ends included, tested in this order; any other code is
// invalid. The ranges that do nothing accept their codes without an answer.
constexpr CommandRange kCommandRanges[] = {
    {0, 999, Action::System},
    {10000, 10255, Action::AnalogInput},
    {11000, 11063, Action::Nothing},
    {12000, 12255, Action::DigitalInput},
    {13000, 13255, Action::DigitalOutput},
    {13300, 13363, Action::PWM},
    {20100, 20499, Action::Nothing},
    {21100, 22899, Action::Nothing},
    {30100, 30699, Action::DeviceInfo},
    {40100, 40199, Action::Nothing},
    {42100, 42199, Action::Nothing},
    {44100, 44599, Action::TestPattern},
    {46100, 46499, Action::Nothing},
    {50200, 56499, Action::Nothing},
    {62000, 62999, Action::TimedMeasurement},
};

constexpr uint16_t kFirstDigitalInput = 12000;
constexpr uint16_t kFirstDigitalOutput = 13000;
constexpr uint16_t kFirstPwm = 13300;
constexpr uint16_t kTimedMeasurement = 62100;
// A measurement item: its time stamp and the chlorine as a double.
constexpr uint64_t kMeasurementItemSize = 16;
constexpr uint64_t kCrcSize = 4;

// Repeated requests (a count above 1) go out no faster than this, whatever period the server asks for.
constexpr unsigned kShortestRepetitionMilliseconds = 1000;

constexpr int kTestPatternValues[] = {0x12345678, 0x33445566, 0x11997788};

void LogError(const StdString& text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::TestInterface);
}

// Drops the fraction of a millisecond: 2.5 s gives 2500, while 0.0005 s gives 0, which
// SendSystemCommand takes as no period at all.
unsigned PeriodMilliseconds(float seconds)
{
    return static_cast<unsigned>(static_cast<double>(seconds) * 1000.0);
}

StdString PayloadText(const TestCommandMessage* message)
{
    PayloadContainer* payload = message->GetPayloadContainer();
    return payload != nullptr ? payload->GetDataString() : StdString();
}
}  // namespace

void TestInterface::ProcessTestCommand(TestCommandMessage* message)
{
    const CommunicationsCommand& request = *message->GetCommunicationsCommand();
    {
        // Held only while the links are compared and the client is taken. The block ends before
        // the dispatch because handlers such as the reset lock this mutex again, and a std::mutex
        // must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_receiverLock);
        // A frame that a receiver stopped since left in the queue is not answered on its successor.
        if (m_receiver == nullptr || m_receiver->GetLink() != message->GetLink())
        {
            return;
        }
        m_response.SetCommand(&request);
        m_response.SetClient(m_receiver->GetClient());
        m_responseLink = message->GetLink();
    }
    m_testStatus = Ready;
    const uint16_t code = request.GetCommandCode();
    const auto range = std::find_if(std::begin(kCommandRanges), std::end(kCommandRanges),
                                    [code](const CommandRange& r) { return code >= r.first && code <= r.last; });
    // Code 13299, for instance, lies between the digital output and PWM ranges: it is logged and
    // gets no answer.
    if (range == std::end(kCommandRanges))
    {
        LogError("TestInterface::ProcessTestCommand Invalid Test Command Value");
        return;
    }
    switch (range->action)
    {
    case Action::System:
        ProcessSystemTestCommand(request);
        break;
    case Action::AnalogInput:
        RequestAnalogInput(request);
        break;
    case Action::DigitalInput:
        RequestDigitalInput(request);
        break;
    case Action::DigitalOutput:
        RequestDigitalOutput(message);
        break;
    case Action::PWM:
        RequestPWM(message);
        break;
    case Action::DeviceInfo:
        ProcessDeviceInfoCommand(message);
        break;
    case Action::TestPattern:
        SendTestPattern();
        break;
    case Action::TimedMeasurement:
        StartTimedMeasurement(code);
        break;
    case Action::Nothing:
        break;
    }
}

// Codes 0 to 999 arrive here, but only those listed act; the rest return without an answer.
void TestInterface::ProcessSystemTestCommand(const CommunicationsCommand& request)
{
    switch (request.GetCommandCode())
    {
    case 800:
        CancelTimedCommand();
        break;
    case 810:
    {
        // A copy without a period, so that SendSystemCommand sets up no timed return to the test
        // state; 830 passes its period on and gets one when it is not zero.
        CommunicationsCommand withoutPeriod = request;
        withoutPeriod.SetPeriod(0.0F);
        SendSystemCommand(&withoutPeriod, MOVE_TO_RUNNING);
        break;
    }
    case 820:
        SendSystemCommand(&request, MOVE_TO_IDLE);
        break;
    case 830:
        SendSystemCommand(&request, MOVE_TO_RUNNING);
        break;
    case 840:
        SendStateName(GetState());
        break;
    case 850:
        SendSystemCommand(nullptr, MOVE_TO_SHUTDOWN);
        break;
    case 860:
        // The server hears that the reset is coming before the link closes.
        m_systemCommandPending = true;
        SendStateName(RESET_SYSTEM + 1);
        {
            std::lock_guard<std::mutex> lock(m_receiverLock);
            StopReceiverLocked(true);
        }
        m_testStatus = Ready;
        SendCommand(RESET_SYSTEM);
        break;
    default:
        break;
    }
}

void TestInterface::CancelTimedCommand()
{
    m_testStatus = Ready;
    // Covers completions already queued as well: their start numbers now count as cancelled, so
    // ProcessTimerCompletion drops them.
    m_timer.Kill();
    Reply(m_response);
}

// The tag is the command that the expiry will send. Tag and timeout are set before Start, which
// computes the deadline from the timeout at once.
void TestInterface::StartTimer(int tag, unsigned milliseconds)
{
    m_timer.SetTag(tag);
    m_timer.SetTimeout(milliseconds);
    m_timer.Start();
}

// Answers with a state name, then sends the command. With a period it first starts a timer whose
// expiry sends MOVE_TO_TEST: code 830 with 2.5 s answers, asks for the running state and, 2500 ms
// later, for the test state again. A null request, or a period that comes to 0 ms, starts no
// timer.
void TestInterface::SendSystemCommand(const CommunicationsCommand* request, CommandType command)
{
    m_systemCommandPending = true;
    if (request != nullptr)
    {
        m_timerMilliseconds = PeriodMilliseconds(request->GetPeriod());
        if (m_timerMilliseconds != 0)
        {
            StartTimer(MOVE_TO_TEST, m_timerMilliseconds);
            m_testStatus = Waiting;
            m_systemCommandPending = false;
        }
    }
    SendStateName(command + 1);
    m_testStatus = Ready;
    SendCommand(command);
}

void TestInterface::SendStateName(int index)
{
    SendResponseText(GetStateName(index));
}

// The callback runs before this method returns, so callers may capture their locals by reference.
// Each call uses up one of the response's count.
void TestInterface::SendResponseItem(const AddItem& addItem)
{
    addItem(m_response);
    m_response.DecrementCount();
    Reply(m_response);
}

void TestInterface::SendResponseText(const StdString& text)
{
    SendResponseItem([&text](PayloadContainer& reply) { reply.AddString(text); });
}

// Three codes have an answer; the others of the range return without one.
void TestInterface::ProcessDeviceInfoCommand(TestCommandMessage* message)
{
    const CommunicationsCommand& request = *message->GetCommunicationsCommand();
    switch (request.GetCommandCode())
    {
    case 30100:
        m_response.AddString(m_deviceId);
        break;
    case 30200:
        // Held until the thread starts again; the configuration file keeps its value.
        if (!request.IsDataFlagClear())
        {
            m_serialNumber = PayloadText(message);
        }
        m_response.AddString(m_serialNumber);
        break;
    case 30300:
    {
        // Stays empty when there is no receiver, and the reply still goes out. The address is
        // fetched under the lock so that the receiver cannot be deleted between the test and the
        // call.
        std::vector<uint8_t> address;
        {
            std::lock_guard<std::mutex> lock(m_receiverLock);
            if (m_receiver != nullptr)
            {
                address = m_receiver->GetClient()->GetMACAddress(request.IsBinaryFormat());
            }
        }
        m_response.AddBytes(address);
        break;
    }
    default:
        return;
    }
    Reply(m_response);
}

void TestInterface::SendTestPattern()
{
    std::list<AdcSample> samples;
    for (int value : kTestPatternValues)
    {
        const TimeInfo now;
        samples.push_back(AdcSample{static_cast<uint32_t>(now.GetSeconds()), static_cast<uint32_t>(now.GetNanoseconds()),
                                    value});
    }
    // All the samples go out as one item, so the count drops by one only.
    SendResponseItem([&samples](PayloadContainer& reply) { reply.AddSamples(samples); });
}

// Only one code of the range starts anything. The size test takes 16 bytes for each result and 4
// for the checksum, in 64 bits so that a large count does not wrap: 10 results need 164 bytes. The
// first collection is requested here, later ones by the timer's completions.
void TestInterface::StartTimedMeasurement(uint16_t code)
{
    if (code != kTimedMeasurement)
    {
        return;
    }
    // Its one reply holds every result: a count whose reply the header cannot state is not started.
    if (static_cast<uint64_t>(m_response.GetCount()) * kMeasurementItemSize + kCrcSize > CommunicationsCommand::kLongestLength)
    {
        LogError(StdString("TestInterface::StartTimedMeasurement  A reply of " + std::to_string(m_response.GetCount()) +
                           " measurements is longer than a header can state: refused"));
        return;
    }
    // Set before the request, because ProcessMeasurementData takes a result only while waiting.
    m_testStatus = Waiting;
    SendCommand(COLLECT_MEASUREMENT);
    if (m_response.GetCount() > 1)
    {
        // A period of 0.25 s is raised from 250 to 1000 ms; 2.5 s stays at 2500.
        m_timerMilliseconds =
            std::max(PeriodMilliseconds(m_response.GetRequest().GetPeriod()), kShortestRepetitionMilliseconds);
        StartTimer(COLLECT_MEASUREMENT, m_timerMilliseconds);
    }
}

void TestInterface::ProcessMeasurementData(const DataMessage* message)
{
    // A result beyond the count asked for (a repetition's request still under way) is not taken.
    if (GetState() != TEST_STATE || m_testStatus != Waiting || m_response.IsDone())
    {
        return;
    }
    m_testStatus = Completing;
    m_response.AddMeasurement(message);
    m_response.DecrementCount();
    // A second result in the same round is therefore not taken; the next timer completion sets
    // Waiting again.
    m_testStatus = Ready;
    if (m_response.IsDone())
    {
        Reply(m_response);
    }
}

// Runs one further round of a timed command. For a count of 3 with each result arriving in its
// round, the start requests the first result and two completions request the others, restarting
// the timer each time. The third completion finds the response done and starts no timer; the
// result of the command it still sends is not taken.
void TestInterface::ProcessTimerCompletion(const TimerCompleteMessage* message)
{
    // Already queued when its start was cancelled.
    if (!m_timer.IsCurrent(message->GetStartNumber()))
    {
        return;
    }
    m_testStatus = Completing;
    if (!m_response.IsDone())
    {
        // The inner maximum turns a negative timeout into 0 before the cast could make it a huge
        // unsigned value: -5 gives 0, then 1000.
        StartTimer(message->GetTag(),
                   std::max(static_cast<unsigned>(std::max(message->GetTimeout(), 0)), kShortestRepetitionMilliseconds));
    }
    SendCommand(static_cast<CommandType>(message->GetTag()));
    m_testStatus = Waiting;
}

// --- Hardware requests, answered by the engine ---

void TestInterface::SendHardwareRequest(DataMessage* request, const char* creationFailure, const char* sendFailure)
{
    if (request == nullptr)
    {
        LogError(creationFailure);
        // Only a request that could not be created is answered with an error; a failed send is
        // logged and queues nothing.
        SendResponseText("error");
        return;
    }
    const int type = request->GetDataType();
    request->SetDirection(REQUEST_DIRECTION);
    if (!MessageController::SendMessage(request, Controller::TestInterface))
    {
        LogError(sendFailure);
        return;
    }
    // Queued only after a successful send, since an entry without a request would take the next
    // answer of its type. The credit moves along, which leaves m_commandCredit null.
    m_pendingReplies[type].push_back(PendingReply{m_response.GetRequest(), m_responseLink, std::move(m_commandCredit)});
}

// Uses a response of its own, because m_response may belong to a later command by now. The entry
// is removed before the link is tested, so a request from a closed link still uses up its answer
// and the queue stays in step with the engine.
void TestInterface::RelayHardwareResponse(int type, const AddItem& addItem)
{
    std::deque<PendingReply>& pending = m_pendingReplies[type];
    if (pending.empty())
    {
        Log("TestInterface::ProcessDataMessage  No request waits for this " + GetDataMessageTypeName(type),
            DEBUG_LOG_LEVEL);
        return;
    }
    // Its credit returns once the answer is out.
    const PendingReply request = pending.front();
    pending.pop_front();
    CommandResponse reply;
    reply.SetCommand(&request.request);
    addItem(reply);
    reply.DecrementCount();
    // Declared after the request, so it is destroyed first: the lock is released before the credit
    // goes back.
    std::lock_guard<std::mutex> lock(m_receiverLock);
    // The link it came on has gone: nobody waits for the answer any more.
    if (m_receiver != nullptr && m_receiver->GetLink() == request.link)
    {
        reply.SetClient(m_receiver->GetClient());
        reply.SendResponse();
    }
}

void TestInterface::RequestAnalogInput(const CommunicationsCommand& request)
{
    auto* message = new (std::nothrow) AdcStatusMessage();
    // After a failed allocation the null pointer still goes to SendHardwareRequest, which logs it
    // and answers the server; the other three requests do the same.
    if (message != nullptr)
    {
        AdcStatusInfo& info = message->GetAdcStatusInfo();
        TimeSpec interval;
        request.GetPeriodTimeSpec(&interval);
        info.SetInterval(interval);
        info.SetChannel(request.GetCommandCode());
        info.SetSampleCount(request.GetLength());
    }
    SendHardwareRequest(message, "TestInterfaceControl - creating analog input message failed",
                        "TestInterfaceControl - sending analog input message failed");
}

void TestInterface::RequestDigitalInput(const CommunicationsCommand& request)
{
    auto* message = new (std::nothrow) TestDigitalInputPinsMessage();
    if (message != nullptr)
    {
        // Pins count from the start of the range: 12007 gives pin 7.
        message->SetPin(static_cast<uint16_t>(request.GetCommandCode() - kFirstDigitalInput));
    }
    SendHardwareRequest(message, "TestInterfaceControl - creating digital input pins message failed",
                        "TestInterfaceControl - sending digital input pins message failed");
}

// A clear data flag makes the request read-only; otherwise the payload's text is passed on
// unparsed as the value. Code 13010 gives pin 10.
void TestInterface::RequestDigitalOutput(TestCommandMessage* command)
{
    const CommunicationsCommand& request = *command->GetCommunicationsCommand();
    auto* message = new (std::nothrow) TestDigitalOutputPinsMessage();
    if (message != nullptr)
    {
        message->SetPin(static_cast<uint16_t>(request.GetCommandCode() - kFirstDigitalOutput));
        message->SetReadOnly(request.IsDataFlagClear());
        if (!request.IsDataFlagClear())
        {
            message->SetValueText(PayloadText(command));
        }
    }
    SendHardwareRequest(message, "TestInterfaceControl - creating digital output pins message failed",
                        "TestInterfaceControl - sending digital output pins message failed");
}

// There is no read-only form here: the payload text is passed on whatever the data flag says,
// empty when there is no payload. Code 13302 gives index 2.
void TestInterface::RequestPWM(TestCommandMessage* command)
{
    const CommunicationsCommand& request = *command->GetCommunicationsCommand();
    auto* message = new (std::nothrow) TestPWMMessage();
    if (message != nullptr)
    {
        message->SetPwmIndex(static_cast<uint16_t>(request.GetCommandCode() - kFirstPwm));
        message->SetValueText(PayloadText(command));
    }
    SendHardwareRequest(message, "TestInterfaceControl - creating PWM message failed",
                        "TestInterfaceControl - sending PWM message failed");
}
