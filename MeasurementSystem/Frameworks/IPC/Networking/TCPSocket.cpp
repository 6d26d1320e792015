#include "Frameworks/IPC/Networking/TCPSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

#include "Frameworks/IPC/Networking/CommunicationsCommand.h"
#include "Frameworks/IPC/Networking/PayloadContainer.h"
#include "Frameworks/Messaging/MessageController.h"

namespace
{
constexpr size_t kStringBufferSize = 1024;
// A payload grows with what arrives, not with what its header claims (up to 16 MiB).
constexpr size_t kPayloadChunk = 64 * 1024;

void Log(const char* text, LogLevel level = ERROR_LOG_LEVEL)
{
    MessageController::LogMessage(text, level, Controller::TestInterface);
}
}  // namespace

TCPSocket::TCPSocket() = default;

TCPSocket::TCPSocket(int port) : Socket(port)
{
}

TCPSocket::~TCPSocket()
{
    CloseConnection();
    m_connected = false;
}

void TCPSocket::Stop()
{
    m_stop.Raise();
    ShutdownConnection();
}

bool TCPSocket::Pause(std::chrono::milliseconds span)
{
    const auto milliseconds = std::min<std::chrono::milliseconds::rep>(std::max<std::chrono::milliseconds::rep>(span.count(), 0), INT32_MAX);
    return !m_stop.Wait(static_cast<int>(milliseconds));
}

void TCPSocket::ConnectToServer(const StdString& host, hostType type)
{
    m_connected = false;
    StdString address;
    {
        const HostInfo lookup(host, type);
        address = lookup.getHostIPAddress();
    }
    in_addr server{};
    // Only a dotted address is connected to; anything else would become the broadcast address.
    if (inet_pton(AF_INET, address.c_str(), &server) != 1 || !ConnectDescriptor(server.s_addr))
    {
        Log("TCPSocket::ConnectToServer  Unable to connect to server");
        return;
    }
    m_connected = true;
}

bool TCPSocket::ConnectDescriptor(in_addr_t address)
{
    const int descriptor = GetSocketDescriptor();
    if (descriptor < 0 || m_stop.IsRaised())
    {
        return false;
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(GetPortNumber()));
    server.sin_addr.s_addr = address;
    // Connected without blocking, so that a stop ends a connect still waiting for the server (a full
    // backlog answers no SYN for minutes).
    SetSocketBlocking(0);
    bool connected = connect(descriptor, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
    if (!connected && errno == EINPROGRESS)
    {
        const short ready = m_stop.WaitForDescriptor(descriptor, POLLOUT, -1);
        int error = 0;
        socklen_t size = sizeof error;
        connected = ready != 0 && !m_stop.IsRaised() &&
                    getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    SetSocketBlocking(1);
    return connected && !m_stop.IsRaised();
}

ssize_t TCPSocket::ReceiveSome(void* buffer, size_t size)
{
    return recv(GetSocketDescriptor(), buffer, size, 0);
}

TCPSocket::Transfer TCPSocket::ReceiveAll(uint8_t* buffer, size_t size, size_t& received)
{
    while (received < size)
    {
        const ssize_t count = ReceiveSome(buffer + received, size - received);
        if (count > 0)
        {
            received += static_cast<size_t>(count);
        }
        else if (count == 0)
        {
            return Transfer::Closed;
        }
        else if (errno != EINTR)
        {
            return Transfer::Failed;
        }
    }
    return Transfer::Complete;
}

std::unique_ptr<CommunicationsCommand> TCPSocket::RecieveCommand()
{
    auto header = std::make_unique<CommunicationsCommand>();
    header->Clear();
    size_t received = 0;
    switch (ReceiveAll(header->GetHeaderBuffer(), CommunicationsCommand::kHeaderSize, received))
    {
    case Transfer::Complete:
        return header;
    case Transfer::Closed:
        // Also a header cut short by the close: never used.
        Log("TCPSocket::RecieveCommand  Server Disconnected", INFORMATIONAL_LOG_LEVEL);
        return nullptr;
    default:
        Log("TCPSocket::RecieveCommand  Error in receiving header information");
        return nullptr;
    }
}

std::unique_ptr<PayloadContainer> TCPSocket::RecievePayload(uint32_t length)
{
    const size_t size = static_cast<size_t>(length) + 4;
    std::vector<uint8_t> wire;
    size_t received = 0;
    Transfer result = Transfer::Complete;
    while (received < size && result == Transfer::Complete)
    {
        wire.resize(std::min(size, received + kPayloadChunk));
        result = ReceiveAll(wire.data(), wire.size(), received);
    }
    if (result != Transfer::Complete)
    {
        Log("TCPSocket::RecievePayload  Error in receiving payload information");
        return nullptr;
    }
    auto payload = std::make_unique<PayloadContainer>();
    payload->SetReceived(std::move(wire));
    return payload;
}

TCPSocket::FrameRead TCPSocket::ReceiveFrame(std::unique_ptr<CommunicationsCommand>& header,
                                             std::unique_ptr<PayloadContainer>& payload)
{
    payload.reset();
    header = RecieveCommand();
    if (header == nullptr)
    {
        return FrameRead::Ended;
    }
    if (header->HasPayload())
    {
        payload = RecievePayload(header->GetLengthBytes());
        if (payload == nullptr)
        {
            header.reset();
            return FrameRead::Skipped;
        }
    }
    return FrameRead::Frame;
}

StdString TCPSocket::ReceiveString()
{
    char buffer[kStringBufferSize];
    ssize_t count = -1;
    do
    {
        count = ReceiveSome(buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
    {
        Log("TCpSocket::ReceiveString Error in receiving String");
        return "NULL";
    }
    if (count == 0)
    {
        return "NULL";
    }
    const char* begin = buffer;
    return StdString(std::string(begin, std::find(begin, begin + count, '\0')));
}

bool TCPSocket::SendAll(const uint8_t* bytes, size_t size)
{
    const int descriptor = GetSocketDescriptor();
    size_t sent = 0;
    while (sent < size)
    {
        const ssize_t count = send(descriptor, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (count > 0)
        {
            sent += static_cast<size_t>(count);
        }
        else if (count == 0 || errno != EINTR)
        {
            return false;
        }
    }
    return true;
}

bool TCPSocket::SendCommand(const StdString& text)
{
    if (!SendAll(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
    {
        Log("TCPSocket::SendCommand Error in sending header information");
        return false;
    }
    return true;
}

bool TCPSocket::SendCommand(const CommunicationsCommand* header)
{
    if (header == nullptr)
    {
        return false;
    }
    if (!SendAll(header->GetHeaderBuffer(), CommunicationsCommand::kHeaderSize))
    {
        Log("TCPSocket::SendCommand  Error in sending header information");
        return false;
    }
    return true;
}

bool TCPSocket::SendPayload(PayloadContainer* payload)
{
    if (payload == nullptr)
    {
        return true;
    }
    const std::vector<uint8_t>& wire = payload->GetBuffer();
    if (!SendAll(wire.data(), wire.size()))
    {
        Log("TCPSocket::SendPayload  Error in sending payload information");
        return false;
    }
    return true;
}

bool TCPSocket::SendCommandWithPayload(const CommunicationsCommand* header, PayloadContainer* payload)
{
    return SendCommand(header) && SendPayload(payload);
}
