/*
 * Opens, configures, shuts down and closes one TCP socket, whose descriptor is the state the
 * methods share. SetPortNumber comes first, because a new socket starts with default options and
 * the option calls act on whatever descriptor is held at that moment. Closing takes the descriptor
 * out of the object before releasing it, while a shutdown from another thread leaves it in place
 * for the owner. Failed option calls are logged but not returned to the caller.
 */
#include "Frameworks/IPC/Networking/Socket.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "Frameworks/Messaging/MessageController.h"

namespace
{
void LogFailure(const char* text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::TestInterface);
}
}  // namespace

Socket::Socket() = default;

Socket::Socket(int port)
{
    SetPortNumber(port);
}

// With lingering on, destroying the object can block while unsent data goes out.
Socket::~Socket()
{
    CloseConnection();
}

void Socket::SetPortNumber(int port)
{
    CloseConnection();
    m_blocking = 1;
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
    {
        LogFailure("Socket::SetPortNumber Unable to create Socket");
    }
    {
        std::lock_guard<std::mutex> lock(m_descriptorLock);
        // Stored even when it is -1, so after a failed creation the object counts as holding no
        // socket and a later close does nothing.
        m_socketDescriptor = descriptor;
        m_portNumber = port;
    }
    m_address = sockaddr_in{};
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(static_cast<uint16_t>(port));
    m_address.sin_addr.s_addr = htonl(INADDR_ANY);
}

void Socket::CloseConnection()
{
    int descriptor = -1;
    {
        std::lock_guard<std::mutex> lock(m_descriptorLock);
        // The exchange hands the number to one caller only: a second close finds -1 and returns,
        // so a descriptor is not closed twice.
        descriptor = m_socketDescriptor.exchange(-1);
        m_portNumber = -1;
    }
    m_blocking = 1;
    if (descriptor < 0)
    {
        return;
    }
    // A socket that never connected, or that the peer reset, has nothing to shut down.
    if (shutdown(descriptor, SHUT_RDWR) != 0 && errno != ENOTCONN)
    {
        LogFailure("Socket::CloseConnection Failure Shutting down socket");
    }
    if (m_closeWithoutLingering)
    {
        // The zeroed structure means linger off and replaces any time set earlier, so it has to
        // come before the close. It uses the local descriptor, as the member is already -1.
        const linger off{};
        setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    }
    // Outside the lock: with lingering on, the close may wait for unsent data.
    if (close(descriptor) != 0)
    {
        LogFailure("Socket::CloseConnection Failure Closing socket");
    }
}

void Socket::ShutdownConnection()
{
    // Held across the shutdown, so that CloseConnection cannot take and close the descriptor
    // between the load and the call.
    std::lock_guard<std::mutex> lock(m_descriptorLock);
    const int descriptor = m_socketDescriptor.load();
    if (descriptor >= 0)
    {
        shutdown(descriptor, SHUT_RDWR);
    }
}

// Swaps the number only: a descriptor already held is not closed here, and the port and blocking
// mode stay as they were. The new one is closed by CloseConnection.
void Socket::SetSocketDescriptor(int descriptor)
{
    std::lock_guard<std::mutex> lock(m_descriptorLock);
    m_socketDescriptor = descriptor;
}

// Writes the whole option with a time of zero, which wipes any seconds set before. Switched on
// this way, a close discards unsent data, so SetLingerSeconds has to follow if it is to be sent.
void Socket::SetLingerOnOff(bool on)
{
    linger value{};
    value.l_onoff = on ? 1 : 0;
    if (setsockopt(GetSocketDescriptor(), SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0)
    {
        LogFailure("Socket::SetLingerOnOff Failure in setsockopt SO_LINGER");
    }
}

void Socket::SetLingerSeconds(int seconds)
{
    linger value{};
    // The seconds also decide the switch: 10 gives on with 10 seconds, while 0 or a negative value
    // gives off.
    value.l_onoff = seconds > 0 ? 1 : 0;
    value.l_linger = seconds > 0 ? seconds : 0;
    if (setsockopt(GetSocketDescriptor(), SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0)
    {
        LogFailure("Socket::SetLingerSeconds Failure in setsockopt SO_LINGER");
    }
}

bool Socket::GetLingerOnOff()
{
    linger value{};
    socklen_t size = sizeof value;
    if (getsockopt(GetSocketDescriptor(), SOL_SOCKET, SO_LINGER, &value, &size) != 0)
    {
        LogFailure("Socket::GetLingerOnOff Failure in getsockopt SO_LINGER");
    }
    // A failed query leaves the structure zeroed and so reads as off.
    return value.l_onoff == 1;
}

int Socket::GetLingerSeconds()
{
    linger value{};
    socklen_t size = sizeof value;
    if (getsockopt(GetSocketDescriptor(), SOL_SOCKET, SO_LINGER, &value, &size) != 0)
    {
        LogFailure("Socket::GetLingerSeconds Failure in getsockopt SO_LINGER");
    }
    return value.l_linger;
}

void Socket::SetSocketBlocking(int blocking)
{
    // The cached mode saves a system call. It holds for a new socket because opening and closing
    // both set it back to 1.
    if (blocking == m_blocking)
    {
        return;
    }
    m_blocking = blocking;
    // FIONBIO asks the opposite question: 1 switches blocking off.
    int nonBlocking = blocking == 0 ? 1 : 0;
    if (ioctl(GetSocketDescriptor(), FIONBIO, &nonBlocking) != 0)
    {
        LogFailure("Socket::SetSocketBlocking Failure in ioctl FIONBIO");
    }
}

void Socket::SetSendTimeout(int seconds)
{
    timeval value{};
    value.tv_sec = seconds;
    if (setsockopt(GetSocketDescriptor(), SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) != 0)
    {
        LogFailure("Socket::SetSendTimeout Failure in setsockopt SO_SNDTIMEO");
    }
}

void Socket::SetIntOption(int option, int value, const char* failureText)
{
    if (setsockopt(GetSocketDescriptor(), SOL_SOCKET, option, &value, sizeof value) != 0)
    {
        LogFailure(failureText);
    }
}

// A failed query returns 0, the same as an option that is off; only the log tells them apart.
int Socket::GetIntOption(int option, const char* failureText)
{
    int value = 0;
    socklen_t size = sizeof value;
    if (getsockopt(GetSocketDescriptor(), SOL_SOCKET, option, &value, &size) != 0)
    {
        LogFailure(failureText);
    }
    return value;
}

// Takes effect only if set before the socket is bound.
void Socket::SetReuseAddr(int value)
{
    SetIntOption(SO_REUSEADDR, value, "Socket::SetReuseAddr Failure in setsockopt SO_REUSEADDR");
}

int Socket::GetReuseAddr()
{
    return GetIntOption(SO_REUSEADDR, "Socket::GetReuseAddr Failure in getsockopt SO_REUSEADDR");
}

void Socket::SetKeepAlive(int value)
{
    SetIntOption(SO_KEEPALIVE, value, "Socket::SetKeepAlive Failure in setsockopt SO_KEEPALIVE");
}

int Socket::GetKeepAlive()
{
    return GetIntOption(SO_KEEPALIVE, "Socket::GetKeepAlive Failure in getsockopt SO_KEEPALIVE");
}

void Socket::SetSendBufSize(int value)
{
    SetIntOption(SO_SNDBUF, value, "Socket::SetSendBufSize Failure in setsockopt SO_SNDBUF");
}

// Linux doubles the size it is given to cover its own bookkeeping, so 8192 set reads back as 16384
// if the system limit allows it.
int Socket::GetSendBufSize()
{
    return GetIntOption(SO_SNDBUF, "Socket::GetSendBufSize Failure in getsockopt SO_SNDBUFSO");
}

void Socket::SetReceiveBufSize(int value)
{
    SetIntOption(SO_RCVBUF, value, "Socket::SetReceiveBufSize Failure in setsockopt SO_RCVBUF");
}

int Socket::GetReceiveBufSize()
{
    return GetIntOption(SO_RCVBUF, "Socket::GetReceiveBufSize Failure in getsockopt SO_RCVBUF");
}
