/*
 * Connects the system's messages with the GUI's TCP link. Initialize makes the receiver and
 * subscribes, and ProcessDataMessage then sorts what arrives: measurements, statuses and responses
 * each fill a new CommunicationProtocol, which SendStringToGUI writes to the receiver's client.
 * Texts the receiver reads come back as messages and turn into system commands. m_receiver changes
 * only under m_receiverLock, because Kill reaches it from another thread.
 */
#include "System/UserInterfaceDataControl/UserInterfaceDataControl.h"

#include <cstdio>
#include <new>

#include "Frameworks/Messaging/GUIResponseMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MeasurementStatusMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/UserInterfaceDataMessage.h"
#include "Frameworks/Utilities/SoftwareVersion.h"
#include "System/UserInterfaceDataControl/CommunicationProtocol.h"

namespace
{
// The GUI's command codes.
constexpr int kStopCode = 1;
constexpr int kStartCode = 2;
constexpr int kResetCode = 3;
constexpr int kPrimeCode = 4;
// Codes 5 to 7 have no constant, so ActionFor treats them like unknown ones.
constexpr int kCheckApplicationCode = 8;
}  // namespace

UserInterfaceDataControl::UserInterfaceDataControl(int port, std::chrono::milliseconds linkDelay)
    : ThreadControl(Controller::UserInterfaceDataControl), m_port(port), m_linkDelay(linkDelay)
{
    // Started from the body, when the members are initialised: Initialize reads m_port and
    // m_linkDelay in the new thread.
    StartThread();
}

UserInterfaceDataControl::~UserInterfaceDataControl()
{
    std::lock_guard<std::mutex> lock(m_receiverLock);
    // Null already after Exit. Otherwise the receiver's destructor kills and joins its thread, so
    // this can block until that thread ends.
    m_receiver.reset();
}

void UserInterfaceDataControl::Kill()
{
    {
        std::lock_guard<std::mutex> lock(m_receiverLock);
        // Raised under the lock that Initialize holds for its check. Either that check sees the
        // signal and makes no receiver, or the receiver already exists and is stopped just below.
        m_killed.Raise();
        if (m_receiver != nullptr)
        {
            // A send blocked on a GUI that does not read returns, so the kill is handled soon.
            m_receiver->GetClient()->Stop();
        }
    }
    // Called with the lock released, since the ending thread takes the same lock in Exit.
    ThreadControl::Kill();
}

int UserInterfaceDataControl::Exit()
{
    const int result = ThreadControl::Exit();
    std::lock_guard<std::mutex> lock(m_receiverLock);
    if (m_receiver != nullptr)
    {
        // Has to precede the join: the receiver may be blocked in a read, and the join would wait
        // for it.
        m_receiver->Kill();
        if (m_receiver->HasThread() && !m_receiver->Join())
        {
            MessageController::LogMessage("UserInterfaceDataControl::Exit  Error within pthread_join",
                                          EMERGENCY_LOG_LEVEL, Controller::UserInterfaceDataControl);
        }
        // Closes the connection, now that no thread reads from it.
        m_receiver.reset();
    }
    return result;
}

bool UserInterfaceDataControl::Initialize()
{
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    // Waits without the lock; otherwise Kill would have to sit out the pause before it could raise
    // the signal.
    m_killed.Wait(static_cast<int>(m_linkDelay.count()));
    {
        std::lock_guard<std::mutex> lock(m_receiverLock);
        if (!m_killed.IsRaised())
        {
            // Without memory for it the pointer stays null and the controller runs on with no
            // link; SendStringToGUI then logs each text as failed.
            m_receiver.reset(new (std::nothrow) ReceiverThreadForGUI(m_port));
        }
    }
    return ThreadControl::Initialize() && DoRegistration();
}

bool UserInterfaceDataControl::DoRegistration()
{
    return SubscribeDataMessages(
        {
            {MEASUREMENT_DATA_MESSAGE, "UserInterfaceDataControl::DoRegistration :: Unable to register reception of "
                                       "MEASUREMENT_DATA_MESSAGE message"},
            {MEASUREMENT_STATUS_MESSAGE, "UserInterfaceDataControl::DoRegistration :: Unable to register reception of "
                                         "MEASUREMENT_STATUS_MESSAGE message"},
            {USER_INTERFACE_DATA_MESSAGE,
             "UserInterfaceDataControl::DoRegistration :: Unable to register reception of USER_INTERFACE_DATA_MESSAGE"},
            {GUI_RESPONSE_DATA_MESSAGE,
             "UserInterfaceDataControl::DoRegistration :: Unable to register reception of GUI_RESPONSE_DATA_MESSAGE"},
        },
        OnRefusal::Stop);
}

bool UserInterfaceDataControl::ProcessDataMessage(DataMessage* message)
{
    if (message == nullptr)
    {
        return true;
    }
    // The type alone decides the static_cast, so a case has to name the class that carries that
    // type.
    switch (message->GetDataType())
    {
    case MEASUREMENT_DATA_MESSAGE:
        // Outside the running state a measurement is dropped but still counts as handled. Statuses
        // and responses go out in any state.
        if (GetState() == RUNNING_STATE)
        {
            SendMeasurementToGUI(*static_cast<MeasurementMessage*>(message));
        }
        return true;
    case MEASUREMENT_STATUS_MESSAGE:
        SendStatusToGUI(static_cast<MeasurementStatusMessage*>(message)->GetMeasurementStatusInfo().GetText());
        return true;
    case USER_INTERFACE_DATA_MESSAGE:
        return ProcessApplicationCommand(*static_cast<UserInterfaceDataMessage*>(message));
    case GUI_RESPONSE_DATA_MESSAGE:
        SendResponseToGUI(*static_cast<GUIResponseMessage*>(message));
        return true;
    default:
        return true;
    }
}

bool UserInterfaceDataControl::SendStringToGUI(CommunicationProtocol& protocol)
{
    // Building unsets the values even if the text cannot be sent, so a second call with the same
    // protocol would not repeat them.
    const StdString text = protocol.BuildMessageString();
    // Only this thread creates or deletes the receiver, so it needs no lock to use it.
    TCPClient* client = m_receiver != nullptr ? m_receiver->GetClient() : nullptr;
    if (client == nullptr || !client->IsConnected())
    {
        Log("UserInterfaceDataControl::SendStringToGUI :: Failed to send message to GUI.", ERROR_LOG_LEVEL);
        return false;
    }
    if (!client->SendString(text))
    {
        // The link ends as if the GUI had closed it: the GUI sees the close, never a later text; and the
        // close after the receiver's join does not wait for a GUI that does not read.
        client->Stop();
        return false;
    }
    return true;
}

void UserInterfaceDataControl::SendMeasurementToGUI(const MeasurementMessage& message)
{
    const MeasurementResults results = message.GetMeasurementResults();
    CommunicationProtocol protocol;
    // Until this has run the elements are null, and a setter such as SetDate would only report
    // that and drop its value.
    protocol.InitializeElements();
    protocol.SetChlorine(static_cast<float>(results.GetChlorine()));
    protocol.SetDate(static_cast<int64_t>(results.GetTime().GetSeconds()));
    SendStringToGUI(protocol);
}

void UserInterfaceDataControl::SendStatusToGUI(const StdString& status)
{
    CommunicationProtocol protocol;
    protocol.InitializeElements();
    // The version travels with each status. The status still comes first in the text, because the
    // protocol fixes the order, not the setters.
    protocol.SetVersion(SoftwareVersion().GetVersion());
    protocol.SetStatus(status);
    SendStringToGUI(protocol);
}

void UserInterfaceDataControl::SendResponseToGUI(const GUIResponseMessage& message)
{
    CommunicationProtocol protocol;
    protocol.InitializeElements();
    protocol.SetCommand(message.GetCode());
    SendStringToGUI(protocol);
}

// Depends only on its arguments and sends nothing itself. Code 1 gives MoveToIdle in RUNNING_STATE
// but Nothing in IDLE_STATE; code 4 gives Prime in IDLE_STATE and Nothing in RUNNING_STATE; code 7
// gives PrintParts in any state.
UserInterfaceDataControl::GuiAction UserInterfaceDataControl::ActionFor(int code, SystemState state)
{
    switch (code)
    {
    case kStopCode:
        return state != IDLE_STATE ? GuiAction::MoveToIdle : GuiAction::Nothing;
    case kStartCode:
        return state != RUNNING_STATE ? GuiAction::MoveToRunning : GuiAction::Nothing;
    case kResetCode:
        return GuiAction::Reset;
    case kPrimeCode:
        return state == IDLE_STATE ? GuiAction::Prime : GuiAction::Nothing;
    case kCheckApplicationCode:
        return GuiAction::CheckApplication;
    default:
        return GuiAction::PrintParts;
    }
}

bool UserInterfaceDataControl::ProcessApplicationCommand(const UserInterfaceDataMessage& message)
{
    CommunicationProtocol protocol;
    protocol.InitializeElements();
    // "2~abc" gives 2 and "abc", and a plain "2" gives an empty argument. The argument is used
    // only by the PrintParts case.
    const std::pair<int, StdString> command = protocol.ParseCommandString(message.GetText());
    switch (ActionFor(command.first, GetState()))
    {
    case GuiAction::MoveToIdle:
        SendCommand(MOVE_TO_IDLE);
        break;
    case GuiAction::MoveToRunning:
        SendCommand(MOVE_TO_RUNNING);
        break;
    case GuiAction::Reset:
        SendCommand(RESET_SYSTEM);
        return false;
    case GuiAction::Prime:
        SendCommand(PRIME_SYSTEM);
        break;
    case GuiAction::CheckApplication:
        std::printf("We should check to see if the application is OKAY\n");
        // Stdout is buffered in blocks when it is not a terminal, so the line could otherwise stay
        // unseen for long.
        std::fflush(stdout);
        break;
    case GuiAction::PrintParts:
        std::printf("First Part %d\nSecond Part %s\n", command.first, command.second.c_str());
        std::fflush(stdout);
        break;
    case GuiAction::Nothing:
        break;
    }
    return true;
}
