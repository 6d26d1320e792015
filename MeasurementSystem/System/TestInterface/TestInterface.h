#ifndef SYSTEM_TESTINTERFACE_TESTINTERFACE_H
#define SYSTEM_TESTINTERFACE_TESTINTERFACE_H

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "Frameworks/IPC/Networking/CommandResponse.h"
#include "Frameworks/Threading/ThreadControl.h"
#include "System/TestInterface/ReceiverThread.h"
#include "System/TestInterface/TestInterfaceTimer.h"

class TestCommandMessage;
class TimerCompleteMessage;

// Answers the numbered commands of the external test server in the test state and relays the engine's
// answers to its hardware requests in any state. The link to the server is a ReceiverThread, started on
// entering the test state; every answer goes back as a response frame. Waits for messages for ever.
class TestInterface final : public ThreadControl
{
public:
    // What the interface is doing with the current command; only Waiting changes what it accepts (a
    // measurement result is taken only then).
    enum TestCommandStatus
    {
        NotInTestState = 0,
        Ready = 1,
        CommandArrived = 2,
        Waiting = 3,
        Completing = 4
    };

    // Starts the thread.
    TestInterface();
    // Stops the timer's threads and a receiver still held.
    ~TestInterface() override;

    // Runs in the resetting thread: stops the link for good, then the thread.
    void Kill() override;
    int Exit() override;
    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;

private:
    // A hardware request on its way to the engine: the request it answers, the link it came on and its
    // frame's credit, held until the answer has been relayed.
    struct PendingReply
    {
        CommunicationsCommand request;
        uint64_t link;
        std::shared_ptr<void> credit;
    };
    using AddItem = std::function<void(PayloadContainer&)>;

    bool ReadConfiguration();
    bool CheckStartInTestMode();

    // m_receiverLock is held by the callers of the ...Locked operations.
    bool StartTestReceiver();
    bool StartTestReceiverLocked();
    void StopTestReceiver();
    void StopReceiverLocked(bool kill);
    void HandleLinkDown(uint64_t link);
    bool IsKilled();

    void ProcessTestCommand(TestCommandMessage* message);
    void ProcessSystemTestCommand(const CommunicationsCommand& request);
    void CancelTimedCommand();
    void SendSystemCommand(const CommunicationsCommand* request, CommandType command);
    void SendStateName(int index);
    void RequestAnalogInput(const CommunicationsCommand& request);
    void RequestDigitalInput(const CommunicationsCommand& request);
    void RequestDigitalOutput(TestCommandMessage* message);
    void RequestPWM(TestCommandMessage* message);
    void ProcessDeviceInfoCommand(TestCommandMessage* message);
    void SendTestPattern();
    void StartTimedMeasurement(uint16_t code);
    void ProcessTimerCompletion(const TimerCompleteMessage* message);
    void ProcessMeasurementData(const DataMessage* message);

    // Sends a hardware request through the router; its answer is awaited under the current command.
    void SendHardwareRequest(DataMessage* request, const char* creationFailure, const char* sendFailure);
    // The engine's answer: one item under the header of the oldest request of its type waiting.
    void RelayHardwareResponse(int type, const AddItem& addItem);

    // Adds one item to the current response, counts it and sends the response.
    void SendResponseItem(const AddItem& addItem);
    void SendResponseText(const StdString& text);
    // Sends a response on its link, if that link is still there.
    void Reply(CommandResponse& response);
    void StartTimer(int tag, unsigned milliseconds);

    int m_testStatus = NotInTestState;
    TestInterfaceTimer m_timer;
    unsigned m_timerMilliseconds = 0;
    bool m_startInTestMode = false;
    bool m_systemCommandPending = false;
    StdString m_serialNumber;
    StdString m_deviceId;
    CommandResponse m_response;
    // The link of the command in m_response, and its frame's credit while the command is handled.
    uint64_t m_responseLink = 0;
    std::shared_ptr<void> m_commandCredit;
    // Hardware requests waiting for the engine, per data-message type; the engine answers each type in
    // order.
    std::deque<PendingReply> m_pendingReplies[kDataMessageTypeCount];

    // Guards every start, stop and deletion of the receiver and every use of a reply channel: the
    // resetting thread stops the link (Kill) while this thread may be using or replacing it. Held
    // across a receiver's join (it never takes this lock) and a reply's send, which Kill ends first
    // through m_stopLock.
    std::mutex m_receiverLock;
    std::unique_ptr<ReceiverThread> m_receiver;
    // Guards m_killed and m_stoppable, the receiver that Kill stops before it waits for m_receiverLock;
    // taken alone or inside m_receiverLock, never the other way round, and held across no blocking call.
    std::mutex m_stopLock;
    bool m_killed = false;
    ReceiverThread* m_stoppable = nullptr;
    // The frames every receiver of this interface may have waiting, shared among them.
    std::shared_ptr<FrameCredits> m_credits;
    // Receivers start at least this far apart, so that a server that cannot be reached is not tried
    // in a tight loop.
    ReceiverThread::Clock::time_point m_nextReceiverStart;
};

#endif
