#include "System/UserInterfaceDataControl/ReceiverThreadForGUI.h"

#include <chrono>

#include "Frameworks/Messaging/MessageController.h"

namespace
{
// The link's built-in settings; the GUI has no configuration keys.
constexpr const char* kServerIPAddress = "127.0.0.1";
constexpr const char* kServerName = "Localhost";
constexpr const char* kRetryCount = "10";
constexpr const char* kInterfaceName = "lo";
// A GUI that stops reading holds a send no longer than this.
constexpr int kSendTimeoutSeconds = 3;

void Log(const StdString& text, LogLevel level)
{
    MessageController::LogMessage(text, level, Controller::UserInterfaceDataControl);
}
}  // namespace

std::unique_ptr<UserInterfaceDataMessage> CreateUserInterfaceDataMessage(const StdString& text)
{
    auto message = std::make_unique<UserInterfaceDataMessage>();
    message->SetText(text);
    return message;
}

ReceiverThreadForGUI::ReceiverThreadForGUI(int port)
{
    m_serverPort.FromInt(port);
    SetName("UserInterfaceDataControlReceiverThreadForGUI");
    m_client.SetSendTimeout(kSendTimeoutSeconds);
    if (!CreateThread())
    {
        Detach();
    }
}

ReceiverThreadForGUI::~ReceiverThreadForGUI()
{
    if (HasThread())
    {
        Kill();
        Join();
    }
}

void ReceiverThreadForGUI::Kill()
{
    Log("Killing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    m_client.Stop();
}

bool ReceiverThreadForGUI::Initialize()
{
    const bool initialized = ThreadBase::Initialize();
    m_serverIPAddress = kServerIPAddress;
    m_serverName = kServerName;
    m_retryCount = kRetryCount;
    m_retryWaitPeriod.clear();
    m_interfaceName = kInterfaceName;
    m_client.SetServerIPAddress(m_serverIPAddress);
    m_client.SetServerName(m_serverName);
    m_client.SetInterfaceName(m_interfaceName);
    if (!initialized)
    {
        return false;
    }
    // Every step checks for a Kill first: one that came before it must not let a connection through.
    if (m_client.IsStopped() || !m_client.GetLocalHostInfo() || m_client.IsStopped() || !m_client.ResolveServer())
    {
        return false;
    }
    const int port = m_serverPort.ToInt();
    const int wait = m_retryWaitPeriod.ToInt();
    bool connected = false;
    for (int attempts = m_retryCount.ToInt(); !connected && attempts > 0 && !m_client.IsStopped(); --attempts)
    {
        connected = m_client.Connect(port);
        if (!m_client.Pause(std::chrono::seconds(wait)))
        {
            return false;
        }
    }
    return connected;
}

void* ReceiverThreadForGUI::Run()
{
    bool goOn = Initialize();
    StdString text;
    while (goOn && m_client.IsConnected() && !m_client.IsStopped())
    {
        // A text "NULL" from the GUI is a text like any other; only the close or a failure ends the link.
        goOn = m_client.ReceiveString(text);
        if (goOn)
        {
            PostToUserInterface(CreateUserInterfaceDataMessage(text));
        }
    }
    return nullptr;
}

int ReceiverThreadForGUI::Exit()
{
    PostToUserInterface(CreateUserInterfaceDataMessage(StdString()));
    const int result = ThreadBase::Exit();
    Log("ReceiverThread::Exit() User Interface Receiver Thread Exiting", INFORMATIONAL_LOG_LEVEL);
    return result;
}

void ReceiverThreadForGUI::PostToUserInterface(std::unique_ptr<UserInterfaceDataMessage> message)
{
    message->AddressStraightTo(Controller::UserInterfaceDataControl);
    // Without a router (a reset under way) the controller cannot be found: the message goes.
    MessageBase::SendOrDelete(std::move(message));
}
