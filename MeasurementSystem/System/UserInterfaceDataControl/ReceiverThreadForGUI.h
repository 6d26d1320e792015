#ifndef SYSTEM_USERINTERFACEDATACONTROL_RECEIVERTHREADFORGUI_H
#define SYSTEM_USERINTERFACEDATACONTROL_RECEIVERTHREADFORGUI_H

#include <memory>

#include "Frameworks/IPC/Networking/TCPClient.h"
#include "Frameworks/Messaging/UserInterfaceDataMessage.h"
#include "Frameworks/Threading/ThreadBase.h"
#include "Frameworks/Utilities/StdString.h"

// The GUI link's connection: one thread that connects to the GUI on 127.0.0.1 (ten attempts in a row,
// once: a GUI that comes later is served after the next system start) and posts every text it reads
// straight into UserInterfaceDataControl's queue. It ends when the GUI closes, a read fails or Kill.
//
// UserInterfaceDataControl creates it (the thread runs from construction), sends on its client, stops
// it with Kill, then joins and deletes it; the connection is closed only then.
class ReceiverThreadForGUI final : public ThreadBase
{
public:
    static constexpr int kGuiPort = 3111;

    explicit ReceiverThreadForGUI(int port = kGuiPort);
    // Stops and joins a thread still running.
    ~ReceiverThreadForGUI() override;

    void* Run() override;
    // Ends the thread at once from any thread, whatever it is doing (looking up, connecting or
    // reading); a connection it makes afterwards is shut at once. For good.
    void Kill() override;
    // Nothing calls it: an empty text for the controller, then the base's Exit.
    int Exit() override;
    // The link's settings and the connection; true when connected.
    bool Initialize() override;

    // The connection, on which the controller sends.
    TCPClient* GetClient() { return &m_client; }
    bool HasThread() const { return GetThreadId() != 0; }

private:
    void PostToUserInterface(std::unique_ptr<UserInterfaceDataMessage> message);

    TCPClient m_client;
    StdString m_serverIPAddress;
    StdString m_serverName;
    StdString m_serverPort;
    StdString m_retryCount;
    StdString m_retryWaitPeriod;
    StdString m_interfaceName;
};

// A new message holding the text.
std::unique_ptr<UserInterfaceDataMessage> CreateUserInterfaceDataMessage(const StdString& text);

#endif
