/*
 * Runs a controller's message loop: other threads post into its queue, and its own thread takes
 * the messages out one at a time and handles them as commands or data. Outgoing commands, log
 * texts and subscriptions go through the router, and are dropped or refused while there is none.
 * The queue is created by the first post or by Initialize, whichever comes first, and Exit closes
 * it for good. One lock guards the queue's creation and closing, another the log messages held
 * back for later.
 */
#include "Frameworks/Threading/ThreadControl.h"

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Messaging/LogInfoMessage.h"
#include "Frameworks/Messaging/MessageBuffer.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/MessagingControl.h"

ThreadControl::ThreadControl() = default;

ThreadControl::ThreadControl(ControllerType controller)
{
    // The name also identifies the controller: SubscribeDataMessages turns it back into a
    // controller type for its log entries.
    SetName(GetControllerName(controller));
}

// A thread that never ran, or ran without Exit, may leave messages behind; they go with their holders.
ThreadControl::~ThreadControl() = default;

void ThreadControl::StartThread()
{
    if (!CreateThread())
    {
        Detach();
    }
}

void* ThreadControl::Run()
{
    // When initialization fails the loop is skipped, but Exit still runs and closes the queue.
    bool goOn = Initialize();
    while (goOn)
    {
        const bool woken = WaitForMessage();
        // The state is checked after every wait, so a reset ends the loop whichever message woke
        // it; that message is dropped unhandled.
        if (!woken || GetState() == RESETTING_SYSTEM_STATE)
        {
            if (GetState() == RESETTING_SYSTEM_STATE)
            {
                goOn = false;
                m_currentMessage.reset();
            }
            else
            {
                // The handler decides whether the thread goes on after a wait that brought no
                // message.
                goOn = ProcessTimeOut();
            }
            continue;
        }
        // The semaphore counts posts, so taking the rest of the queue here leaves empty wake-ups for
        // later; the loop just waits again then.
        while (m_currentMessage != nullptr)
        {
            if (IsKill(*m_currentMessage))
            {
                // A kill from another thread is discarded: only the thread's own Kill ends it.
                if (IsKillFromSelf(*m_currentMessage))
                {
                    goOn = false;
                }
                m_currentMessage.reset();
                break;
            }
            goOn = ProcessMessage();
            m_currentMessage = m_messageBuffer->TakeMessage();
        }
    }
    Exit();
    return nullptr;
}

bool ThreadControl::IsKill(const MessageBase& message)
{
    // IsCommand is tested first because the cast is valid only for a command.
    return message.IsCommand() && static_cast<const CommandMessage&>(message).GetCommand() == KILLING_SYSTEM;
}

bool ThreadControl::IsKillFromSelf(const MessageBase& message) const
{
    // Kill names this object at both ends, whichever thread calls it, so its command passes; one
    // with another source does not.
    return message.GetSource() == this && message.GetDestination() == this;
}

void ThreadControl::Kill()
{
    Log("Killing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    // The state changes before the command is posted, so the loop already sees the reset when the
    // post wakes it. The command need not reach the front of the queue.
    ChangeState(RESETTING_SYSTEM_STATE);
    auto kill = std::make_unique<CommandMessage>();
    kill->SetCommand(KILLING_SYSTEM);
    kill->SetDestination(this);
    kill->SetSource(this);
    MessageBase::SendOrDelete(std::move(kill));
}

int ThreadControl::Exit()
{
    ChangeState(POST_EXITING_STATE);
    std::unique_ptr<MessageBuffer> buffer;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        buffer = std::move(m_messageBuffer);
        // Closed under the same lock that takes the buffer away; otherwise a late PostMessage
        // would find no buffer and create a new one that nobody reads.
        m_queueClosed = true;
    }
    // The messages go outside the lock: nothing in a destructor needs it.
    buffer.reset();
    return ThreadBase::Exit();
}

bool ThreadControl::Initialize()
{
    ChangeState(INITIALIZING_STATE);
    const bool initialized = ThreadBase::Initialize();
    std::lock_guard<std::mutex> lock(m_queueLock);
    // A post may have created the buffer before this thread ran; it is kept, with the messages
    // already in it.
    if (m_messageBuffer == nullptr)
    {
        m_messageBuffer = std::make_unique<MessageBuffer>(GetName());
    }
    return initialized;
}

bool ThreadControl::InitializeAndRegister()
{
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    // The qualified call bypasses virtual dispatch, so an override of Initialize can call this
    // method without recursion. Registration follows only when initialization succeeded.
    return ThreadControl::Initialize() && DoRegistration();
}

// Returns false only under OnRefusal::Stop, at the first refusal; subscriptions made before it
// stay in place. Otherwise refusals are passed over and the result is true.
bool ThreadControl::SubscribeDataMessages(std::initializer_list<Subscription> subscriptions, OnRefusal onRefusal)
{
    for (const Subscription& subscription : subscriptions)
    {
        if (SubscribeDataMessage(subscription.type))
        {
            continue;
        }
        // A null text makes the refusal silent.
        if (subscription.failureText != nullptr)
        {
            MessageController::LogMessage(subscription.failureText, ERROR_LOG_LEVEL, GetControllerType(GetName()));
        }
        if (onRefusal == OnRefusal::Stop)
        {
            return false;
        }
    }
    return true;
}

void ThreadControl::ChangeState(SystemState state)
{
    ThreadBase::ChangeState(state);
    Log("Changing to " + GetStateName(state) + " State for - " + GetName(), DEBUG_LOG_LEVEL);
}

// False means that the command is no state command and the state is unchanged.
bool ThreadControl::FollowStateCommand(int command)
{
    switch (command)
    {
    case MOVE_TO_IDLE:
        ChangeState(IDLE_STATE);
        return true;
    case MOVE_TO_RUNNING:
        ChangeState(RUNNING_STATE);
        return true;
    case MOVE_TO_SHUTDOWN:
        ChangeState(SHUTDOWN_STATE);
        return true;
    case MOVE_TO_TEST:
        ChangeState(TEST_STATE);
        return true;
    default:
        return false;
    }
}

bool ThreadControl::ProcessMessage()
{
    if (m_currentMessage == nullptr)
    {
        return false;
    }
    // The command flag selects the cast, so a message that is not a command must be a DataMessage.
    // The handlers get a borrowed pointer; m_currentMessage keeps ownership.
    if (m_currentMessage->IsCommand())
    {
        return ProcessCommandMessage(static_cast<CommandMessage*>(m_currentMessage.get()));
    }
    return ProcessDataMessage(static_cast<DataMessage*>(m_currentMessage.get()));
}

bool ThreadControl::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    // The result is ignored: a command that changes no state still lets the loop go on.
    FollowStateCommand(message->GetCommand());
    return true;
}

bool ThreadControl::ProcessTimeOut()
{
    Log("Processing TimeOut for - " + GetName(), DEBUG_LOG_LEVEL);
    return true;
}

bool ThreadControl::WaitForMessage()
{
    // Only this thread replaces the buffer (in Exit), and Initialize created it, so no lock is needed.
    m_currentMessage = m_messageBuffer->WaitForMessage(m_waitTimeout);
    // No message with error 0 is an empty wake-up and counts as woken; no message with another
    // error makes Run call ProcessTimeOut.
    return m_currentMessage != nullptr || m_messageBuffer->GetLastError() == 0;
}

bool ThreadControl::RegisterForCommand(ThreadControl* /*thread*/, CommandType /*command*/)
{
    // Refuses every registration and records nothing.
    return false;
}

bool ThreadControl::RegisterForDataMessage(ThreadControl* /*thread*/, DataMessageType /*type*/)
{
    return false;
}

bool ThreadControl::PostMessage(MessageBase* message)
{
    // Ownership passes here at once: the message is deleted even when the post is refused, so the
    // caller must not use the pointer again.
    return PostMessage(std::unique_ptr<MessageBase>(message));
}

bool ThreadControl::PostMessage(std::unique_ptr<MessageBase> message)
{
    if (message == nullptr)
    {
        return false;
    }
    // Traced before the queue lock is taken: the trace is itself a post (to the router).
    const bool isLog =
        !message->IsCommand() && static_cast<const DataMessage&>(*message).GetDataType() == LOGGING_DATA_MESSAGE;
    // Log messages are not traced, because each trace is itself a log message and would call for
    // another trace without end. The level test also saves building the texts when they would be
    // dropped.
    if (!isLog && DEBUG_LOG_LEVEL <= GetLoggingLevel())
    {
        const ThreadControl* source = message->GetSource();
        const StdString route =
            " : From - " + (source != nullptr ? source->GetName() : message->GetSourceName()) + " : To - " + GetName();
        if (message->IsCommand())
        {
            Log("Command Message (" + GetCommandName(static_cast<const CommandMessage&>(*message).GetCommand()) +
                    ")" + route,
                DEBUG_LOG_LEVEL);
        }
        else
        {
            Log("Data Message (" + GetDataMessageTypeName(static_cast<const DataMessage&>(*message).GetDataType()) +
                    ")" + route,
                DEBUG_LOG_LEVEL);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (!m_queueClosed)
        {
            // A message may arrive before the thread has run Initialize; it waits in the buffer
            // created here.
            if (m_messageBuffer == nullptr)
            {
                m_messageBuffer = std::make_unique<MessageBuffer>(GetName());
            }
            m_messageBuffer->Post(std::move(message));
            return true;
        }
    }
    // Deleted here, outside the lock.
    return false;
}

void ThreadControl::Log(const StdString& text, int level)
{
    if (level < 0)
    {
        level = RUMOR_LOG_LEVEL;
    }
    // Larger numbers are dropped first: with a logging level of 3, a text of level 3 passes and
    // one of level 4 does not.
    if (level > GetLoggingLevel())
    {
        return;
    }
    // The hook comes before the router test, so it gets the text even when there is no router to
    // send it to.
    MessageController::ReportToLogHook(text, static_cast<LogLevel>(level), m_name);
    if (MessageBase::GetMessagingControl() == nullptr)
    {
        return;
    }
    bool holding = false;
    {
        // Released before sending, since SendPendingLogMessages takes the same lock and would
        // otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_pendingLock);
        holding = !m_pendingLogMessages.empty();
    }
    if (holding)
    {
        SendPendingLogMessages(text, level);
    }
    else
    {
        SendLogMessage(text, level);
    }
}

std::unique_ptr<LogInfoMessage> ThreadControl::MakeLogMessage(const StdString& text, int level) const
{
    auto message = std::make_unique<LogInfoMessage>();
    message->SetLogInfo(text, level);
    return message;
}

bool ThreadControl::SendToRouter(std::unique_ptr<MessageBase> message)
{
    // The router is looked up at sending, so a message held back earlier goes to the router of
    // that moment.
    message->SetDestination(MessageBase::GetMessagingControl());
    message->SetSource(this);
    return MessageBase::SendOrDelete(std::move(message));
}

void ThreadControl::SendLogMessage(const StdString& text, int level)
{
    SendToRouter(MakeLogMessage(text, level));
}

// Holds the message without a level test; the next Log call that passes its level test and finds a
// router sends it.
void ThreadControl::AddPendingLogMessage(const StdString& text, int level)
{
    std::unique_ptr<LogInfoMessage> message = MakeLogMessage(text, level);
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_pendingLogMessages.push_back(std::move(message));
}

void ThreadControl::SendPendingLogMessages(const StdString& text, int level)
{
    std::vector<std::unique_ptr<LogInfoMessage>> held;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        // The swap empties the list under the lock and leaves the sending outside it. A second
        // thread arriving now finds nothing held, so no message goes out twice.
        held.swap(m_pendingLogMessages);
    }
    // The new text goes last: with A and B held, C is sent after them.
    held.push_back(MakeLogMessage(text, level));
    for (std::unique_ptr<LogInfoMessage>& message : held)
    {
        SendToRouter(std::move(message));
    }
}

bool ThreadControl::SendCommand(CommandType command)
{
    Log("Sending Command - " + GetCommandName(command), DEBUG_LOG_LEVEL);
    if (MessageBase::GetMessagingControl() == nullptr)
    {
        return false;
    }
    auto message = std::make_unique<CommandMessage>();
    message->SetCommand(command);
    return SendToRouter(std::move(message));
}

void ThreadControl::SubscribeCommand(CommandType command)
{
    // Without a router the subscription is skipped, and the caller is not told.
    if (MessagingControl* router = MessageBase::GetMessagingControl())
    {
        router->RegisterForCommand(this, command);
    }
}

bool ThreadControl::SubscribeDataMessage(DataMessageType type)
{
    MessagingControl* router = MessageBase::GetMessagingControl();
    // True only when a router exists and accepts the registration.
    return router != nullptr && router->RegisterForDataMessage(this, type);
}
