#ifndef FRAMEWORKS_THREADING_THREADCONTROL_H
#define FRAMEWORKS_THREADING_THREADCONTROL_H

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
// A concrete controller sets its name (its ControllerNames entry) and fields in its constructor and
// calls CreateThread last. Its Initialize logs "Initializing Thread for - <name>", calls
// ThreadControl::Initialize and then DoRegistration. Whoever created it calls Kill, joins it and then
// deletes it.
class ThreadControl : public ThreadBase
{
public:
    ThreadControl() = default;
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
    // Each returns whether the thread goes on. The run loop deletes the message afterwards.
    virtual bool ProcessCommandMessage(CommandMessage* message) = 0;
    virtual bool ProcessDataMessage(DataMessage* message) = 0;
    // Runs once per failed wait: every wait timeout while idle, or when a wait is interrupted.
    virtual bool ProcessTimeOut() = 0;

    // -1 waits for ever; a new value takes effect at the next wait. Owner thread only.
    int GetWaitTimeout() const { return m_waitTimeout; }
    void SetWaitTimeout(int milliseconds) { m_waitTimeout = milliseconds; }

    // Called by MessageBase::Send in the sender's thread; takes the message over in every case. Traces
    // the post (except log messages), then queues it. False when this thread has ended: the message
    // was deleted.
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
    // Moves to the state a MOVE_TO_IDLE, MOVE_TO_RUNNING, MOVE_TO_SHUTDOWN or MOVE_TO_TEST command names;
    // false, and no change, for any other command.
    bool FollowStateCommand(int command);

    // Guards the creation, use for posting, and deletion of m_messageBuffer. Taken before the queue's
    // own list lock.
    std::mutex m_queueLock;
    std::mutex m_pendingLock;
    std::vector<LogInfoMessage*> m_pendingLogMessages;
    MessageBuffer* m_messageBuffer = nullptr;
    // Set by Exit: posts from then on are discarded instead of filling a queue nobody reads.
    bool m_queueClosed = false;
    int m_waitTimeout = -1;
    MessageBase* m_currentMessage = nullptr;

private:
    bool IsKillFromSelf(const MessageBase* message) const;
    static bool IsKill(const MessageBase* message);
    LogInfoMessage* MakeLogMessage(const StdString& text, int level) const;
    void SendToRouter(MessageBase* message);
};

#endif
