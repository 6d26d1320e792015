#ifndef FRAMEWORKS_THREADING_THREADCONTROL_H
#define FRAMEWORKS_THREADING_THREADCONTROL_H

#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "Frameworks/Threading/ThreadBase.h"
#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/SystemTypes.h"

class CommandMessage;
class DataMessage;
class LogInfoMessage;
class MessageBase;
class MessageBuffer;

// Base of the controller threads: a ThreadBase with a message queue, a wait timeout and a fixed run loop
// (wait, hand each queued message to a handler, hand each failed wait to ProcessTimeOut, end when the
// last handler says so or when killed). The only way into a controller is a message in its queue.
//
// The skeleton of a concrete controller (a final class: its thread starts in its constructor):
//   X::X() : ThreadControl(Controller::X) { <its fields>; StartThread(); }
//   Initialize: InitializeAndRegister(), then what else it needs;
//   DoRegistration: SubscribeDataMessages with its types and failure texts;
//   ProcessCommandMessage and ProcessTimeOut: the defaults here (follow the state commands; log the
//   time-out), unless it does more; ProcessDataMessage: its own.
// Whoever created it calls Kill, joins it and then deletes it.
class ThreadControl : public ThreadBase
{
public:
    // A thread without a name (tests and benchmarks name their own).
    ThreadControl();
    // The controller of that identity, named after it.
    explicit ThreadControl(ControllerType controller);
    // Frees whatever is still queued, and any held log messages.
    ~ThreadControl() override;

    void* Run() override;
    // Runs in the caller's thread: sets RESETTING_SYSTEM_STATE and posts a KILLING_SYSTEM from this
    // thread to itself, straight into its own queue.
    void Kill() override;
    // Deletes the queue with anything still in it; later posts are discarded.
    int Exit() override;
    // Enters INITIALIZING_STATE and creates the queue unless a sender already did.
    bool Initialize() override;
    // Stores the state and logs the change.
    void ChangeState(SystemState state) override;

    // Subscribes the thread's data-message types; called from the thread's own Initialize.
    virtual bool DoRegistration() = 0;
    // Hands the current message to ProcessCommandMessage or ProcessDataMessage.
    virtual bool ProcessMessage();
    // Waits for the next message. True when the wait succeeded, even with an empty queue.
    virtual bool WaitForMessage();
    // Only the router implements these two.
    virtual bool RegisterForCommand(ThreadControl* thread, CommandType command);
    virtual bool RegisterForDataMessage(ThreadControl* thread, DataMessageType type);
    // Each returns whether the thread goes on. The message stays the run loop's, which deletes it
    // afterwards; a handler that passes it on sends a Clone.
    // Here: false for no message; otherwise the state commands are followed and the rest ignored.
    virtual bool ProcessCommandMessage(CommandMessage* message);
    virtual bool ProcessDataMessage(DataMessage* message) = 0;
    // Runs once per failed wait: every wait timeout while idle, or when a wait is interrupted.
    // Here: logs "Processing TimeOut for - <name>" and goes on.
    virtual bool ProcessTimeOut();

    // -1 waits for ever; a new value takes effect at the next wait. Owner thread only.
    int GetWaitTimeout() const { return m_waitTimeout; }
    void SetWaitTimeout(int milliseconds) { m_waitTimeout = milliseconds; }

    // Called by MessageBase::Send in the sender's thread; takes the message over in every case. Traces
    // the post (except log messages), then queues it. False when this thread has ended: the message
    // was deleted.
    bool PostMessage(std::unique_ptr<MessageBase> message);
    bool PostMessage(MessageBase* message);

    // Logs a text in this thread's name; -1 means RUMOR_LOG_LEVEL. Dropped above the logging level or
    // without a router. Any thread may call it.
    void Log(const StdString& text, int level);
    void SendLogMessage(const StdString& text, int level);
    // Holds a log message back until the next SendPendingLogMessages.
    void AddPendingLogMessage(const StdString& text, int level);
    // Sends the held messages and then this text, in order.
    void SendPendingLogMessages(const StdString& text, int level);

    // Sends a command through the router in this thread's name; false when there is no router.
    bool SendCommand(CommandType command);
    // Asks the router to deliver the command to this thread; nothing happens without a router.
    void SubscribeCommand(CommandType command);
    // False without a router or when already subscribed.
    bool SubscribeDataMessage(DataMessageType type);

protected:
    // The last step of a concrete controller's constructor. A thread that cannot be created leaves the
    // object usable for the calls that need none.
    void StartThread();
    // The start of a controller's Initialize: logs "Initializing Thread for - <name>", then
    // ThreadControl::Initialize and DoRegistration; false at the first that fails.
    bool InitializeAndRegister();

    // A data-message type and the text logged when the router refuses it (null: nothing is logged).
    struct Subscription
    {
        DataMessageType type;
        const char* failureText;
    };
    enum class OnRefusal
    {
        TryTheRest,  // every type is tried and the result is true
        Stop         // the first refusal ends the subscribing with false
    };
    // Subscribes the thread to the types in order; a refusal's text is logged at ERROR_LOG_LEVEL in the
    // name of the controller this thread is named after.
    bool SubscribeDataMessages(std::initializer_list<Subscription> subscriptions, OnRefusal onRefusal);

    // Moves to the state a MOVE_TO_IDLE, MOVE_TO_RUNNING, MOVE_TO_SHUTDOWN or MOVE_TO_TEST command names;
    // false, and no change, for any other command.
    bool FollowStateCommand(int command);

    // Guards the creation, use for posting, and deletion of m_messageBuffer. Taken before the queue's
    // own list lock.
    std::mutex m_queueLock;
    std::mutex m_pendingLock;
    std::vector<std::unique_ptr<LogInfoMessage>> m_pendingLogMessages;
    std::unique_ptr<MessageBuffer> m_messageBuffer;
    // Set by Exit: posts from then on are discarded instead of filling a queue nobody reads.
    bool m_queueClosed = false;
    int m_waitTimeout = -1;
    // The message being handled; the run loop deletes it once its handler has returned.
    std::unique_ptr<MessageBase> m_currentMessage;

private:
    bool IsKillFromSelf(const MessageBase& message) const;
    static bool IsKill(const MessageBase& message);
    std::unique_ptr<LogInfoMessage> MakeLogMessage(const StdString& text, int level) const;
    // Addresses the message from this thread to the router and sends it (or deletes it).
    bool SendToRouter(std::unique_ptr<MessageBase> message);
};

#endif
