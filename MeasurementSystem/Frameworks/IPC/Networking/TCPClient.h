#ifndef FRAMEWORKS_IPC_NETWORKING_TCPCLIENT_H
#define FRAMEWORKS_IPC_NETWORKING_TCPCLIENT_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Frameworks/IPC/Networking/CommunicationsCommand.h"
#include "Frameworks/IPC/Networking/PayloadContainer.h"
#include "Frameworks/IPC/Networking/TCPSocket.h"
#include "Frameworks/Utilities/StdString.h"

// The analyzer's end of a link to a peer: the peer's address texts, the lookups, the connect procedure
// and the transfers. A receiver thread owns it and receives on it; its controller sends on it from its
// own thread and stops it (Stop) from whichever thread ends the link; the owner closes it after joining
// the receiver. A stopped link, or one whose send was cut (TCPSocket), closes at once; a link that ended
// otherwise (the peer closed, a receive failed) closes with the linger.
class TCPClient
{
public:
    TCPClient();
    TCPClient(const TCPClient&) = delete;
    TCPClient& operator=(const TCPClient&) = delete;
    virtual ~TCPClient() = default;

    void SetServerIPAddress(const StdString& address) { m_serverIPAddress = address; }
    void SetServerName(const StdString& name) { m_serverName = name; }
    void SetLocalHostName(const StdString& name) { m_localHostName = name; }
    void SetLocalIPAddress(const StdString& address) { m_localIPAddress = address; }
    void SetInterfaceName(const StdString& name) { m_interfaceName = name; }
    StdString GetServerIPAddress() const { return m_serverIPAddress; }
    StdString GetServerName() const { return m_serverName; }
    StdString GetLocalHostName() const { return m_localHostName; }
    StdString GetLocalIPAddress() const { return m_localIPAddress; }
    StdString GetInterfaceName() const { return m_interfaceName; }

    // The send time-out and the linger (both 10 s) that clients made from now on start with. For tests,
    // which do not wait them out.
    static void SetDefaultTimes(int sendTimeoutSeconds, int lingerSeconds);

    // The local host's name and address; true when both are known. A stop ends the lookup's wait: false.
    bool GetLocalHostInfo();
    // The server's name and address from its address text; true (and both stored) when both are known.
    // A stop ends the lookup's wait: false.
    bool ResolveServer();
    // One connection attempt to the server's address at port, on a new socket whose close lingers (10 s)
    // unless the client was stopped.
    bool Connect(int port);
    // How long one send may wait for a peer that does not read, for the connections made from now on
    // (10 s unless set).
    void SetSendTimeout(int seconds) { m_sendTimeoutSeconds = seconds; }
    bool IsConnected() const { return m_socket.IsConnected(); }

    std::unique_ptr<CommunicationsCommand> ReceiveCommand() { return m_socket.RecieveCommand(); }
    std::unique_ptr<PayloadContainer> ReceivePayload(uint32_t length) { return m_socket.RecievePayload(length); }
    TCPSocket::FrameRead ReceiveFrame(std::unique_ptr<CommunicationsCommand>& header,
                                      std::unique_ptr<PayloadContainer>& payload)
    {
        return m_socket.ReceiveFrame(header, payload);
    }
    StdString ReceiveString() { return m_socket.ReceiveString(); }
    bool ReceiveString(StdString& text) { return m_socket.ReceiveString(text); }

    // The text, whether or not the client is connected.
    bool SendString(const StdString& text) { return m_socket.SendCommand(text); }
    // The header and payload; false, with nothing sent, while not connected.
    bool SendCommand(const CommunicationsCommand* header, PayloadContainer* payload);

    // Ends the connect, the pauses, the lookups and any transfer under way, for good; any thread. The
    // close that follows does not linger.
    void Stop() { m_socket.Stop(); }
    bool IsStopped() const { return m_socket.IsStopped(); }
    // False when stopped before or during the pause.
    bool Pause(std::chrono::milliseconds span) { return m_socket.Pause(span); }
    // Shuts down and closes the socket. Only once the receiving thread is done with it.
    void CloseConnection() { m_socket.CloseConnection(); }

    // The hardware address of the interface: 6 bytes raw, or its text form and a zero byte (18 bytes);
    // empty when the query fails.
    std::vector<uint8_t> GetMACAddress(bool raw) const;

private:
    TCPSocket m_socket;
    StdString m_localIPAddress;
    StdString m_localHostName;
    StdString m_serverIPAddress;
    StdString m_serverName;
    StdString m_interfaceName;
    int m_sendTimeoutSeconds;
    int m_lingerSeconds;
};

// XX:XX:XX:XX:XX:XX, upper-case hexadecimal.
StdString FormatMACAddress(const uint8_t* address);

#endif
