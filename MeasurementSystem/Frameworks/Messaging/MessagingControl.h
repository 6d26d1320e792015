#ifndef FRAMEWORKS_MESSAGING_MESSAGINGCONTROL_H
#define FRAMEWORKS_MESSAGING_MESSAGINGCONTROL_H

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Frameworks/Messaging/MessageBase.h"
#include "Frameworks/Threading/ThreadControl.h"

// The router: a controller thread that every routed command and data message passes through. Threads
// register for the commands and data-message types they want; each message received is cloned once for
// every thread registered for its code or type, in registration order, and each clone is marked as a
// delivered copy. Log messages that arrive before any thread has registered for them are held and
// delivered ahead of the first one that arrives after.
class MessagingControl final : public ThreadControl
{
public:
    // Starts the thread.
    MessagingControl();
    // Frees the held log messages. Call only after the thread has been joined.
    ~MessagingControl() override;

    bool Initialize() override;
    bool DoRegistration() override { return true; }

    // Also enters the thread in the table of threads by name. False when it already has the command.
    bool RegisterForCommand(ThreadControl* thread, CommandType command) override;
    // False when the thread already has the type.
    bool RegisterForDataMessage(ThreadControl* thread, DataMessageType type) override;
    // The thread registered (for a command) under that name; null for any other name.
    ThreadControl* GetControllerByName(const StdString& name);

    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;

private:
    using ThreadList = std::vector<ThreadControl*>;

    ThreadList CommandSubscribers(int command);
    ThreadList DataSubscribers(int type);
    // A clone for each thread, sent after the map lock has been released.
    static void Deliver(const MessageBase& message, const ThreadList& threads);

    std::map<int, ThreadList> m_commandSubscribers;
    std::map<int, ThreadList> m_dataSubscribers;
    std::map<StdString, ThreadControl*> m_threadsByName;
    // Touched only by the router's own thread.
    std::vector<std::unique_ptr<MessageBase>> m_earlyLogMessages;
    // Guards the three maps: registrations come from other threads while the router and every sender
    // read them. Never held while logging, sending or calling into another thread.
    std::mutex m_mapLock;
};

#endif
