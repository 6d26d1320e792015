#ifndef FRAMEWORKS_IPC_NETWORKING_SOCKET_H
#define FRAMEWORKS_IPC_NETWORKING_SOCKET_H

#include <netinet/in.h>

#include <atomic>
#include <mutex>

// One IPv4 stream socket descriptor and its options. Every failure is logged as TestInterface, whichever
// link uses the socket.
//
// The descriptor may be shut down from another thread (ShutdownConnection, to end a blocked receive)
// while its owner uses it; only the owner closes it, once that thread is done with it, so a descriptor
// number is never reused under a thread still holding it.
class Socket
{
public:
    Socket();
    explicit Socket(int port);
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    virtual ~Socket();

    // Closes any socket held, then opens a new blocking one for the port.
    void SetPortNumber(int port);
    // Shuts the socket down and closes it; nothing happens without one.
    void CloseConnection();
    // Shuts the socket down in both directions and keeps the descriptor: a receive or send blocked on
    // it returns. Any thread.
    void ShutdownConnection();
    // From now on the close returns at once, whatever lingering was set: what is still unsent goes out
    // after it as far as the peer takes it. For good; any thread.
    void CloseWithoutLingering() { m_closeWithoutLingering = true; }

    void SetLingerOnOff(bool on);
    void SetLingerSeconds(int seconds);
    bool GetLingerOnOff();
    int GetLingerSeconds();
    void SetSocketBlocking(int blocking);
    // How long a send may block; 0 for ever.
    void SetSendTimeout(int seconds);

    void SetReuseAddr(int value);
    int GetReuseAddr();
    void SetKeepAlive(int value);
    int GetKeepAlive();
    void SetSendBufSize(int value);
    int GetSendBufSize();
    void SetReceiveBufSize(int value);
    int GetReceiveBufSize();

    int GetPortNumber() const { return m_portNumber.load(); }
    int GetSocketDescriptor() const { return m_socketDescriptor.load(); }
    void SetSocketDescriptor(int descriptor);
    bool IsBlocking() const { return m_blocking == 1; }

private:
    void SetIntOption(int option, int value, const char* failureText);
    int GetIntOption(int option, const char* failureText);

    std::atomic<int> m_portNumber{-1};
    std::atomic<int> m_socketDescriptor{-1};
    std::atomic<bool> m_closeWithoutLingering{false};
    int m_blocking = 1;
    sockaddr_in m_address{};
    // Held while the descriptor is replaced or shut down from another thread, never across a blocking
    // call: a shutdown then never meets a number already closed and handed out again.
    std::mutex m_descriptorLock;
};

#endif
