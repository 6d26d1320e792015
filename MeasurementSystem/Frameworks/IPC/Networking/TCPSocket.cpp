/*
 * Moves header-and-payload frames and plain texts over a stream socket, under a stop signal that
 * another thread can raise. Receiving rests on ReceiveSome, which ReceiveAll repeats until a
 * header or payload is whole; ReceiveFrame joins the two, and each of its calls expects the stream
 * to stand at the start of a header. Sending rests on SendAll, whose running byte count lets
 * EndIfCut tell a send that never began from one cut in the middle. A cut send stops the socket
 * for good, since the stream has lost its place.
 */
#include "Frameworks/IPC/Networking/TCPSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Frameworks/IPC/Networking/CommunicationsCommand.h"
#include "Frameworks/IPC/Networking/PayloadContainer.h"
#include "Frameworks/Messaging/MessageController.h"

namespace
{
constexpr size_t kStringBufferSize = 1024;
// A payload grows with what arrives, not with what its header claims.
constexpr size_t kPayloadChunk = 64 * 1024;

void Log(const StdString& text, LogLevel level = ERROR_LOG_LEVEL)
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
    // Raised before the shutdown, so that a thread woken by the shutdown already finds the stop
    // set when it checks.
    m_stop.Raise();
    // Whoever stops a link does not wait for a peer that does not read.
    CloseWithoutLingering();
    // A thread blocked in recv or send does not watch m_stop; the shutdown is what ends its call.
    ShutdownConnection();
}

bool TCPSocket::Pause(std::chrono::milliseconds span)
{
    // Held to what an int can carry: a negative span becomes 0, and one above 2147483647 ms (about
    // 24.8 days) stays at that limit instead of wrapping in the cast.
    const auto milliseconds = std::min<std::chrono::milliseconds::rep>(std::max<std::chrono::milliseconds::rep>(span.count(), 0), INT32_MAX);
    return !m_stop.Wait(static_cast<int>(milliseconds));
}

void TCPSocket::ConnectToServer(const StdString& host, hostType type)
{
    // Cleared first, so that a failed attempt does not leave the flag of an earlier connection
    // standing.
    m_connected = false;
    HostTexts found;
    // The lambda copies host and type and returns its texts by value, so a lookup still running
    // after a stop refers to nothing in this call.
    LookUp(
        [host, type] {
            HostTexts texts;
            const HostInfo lookup(host, type, texts.report);
            texts.address = lookup.getHostIPAddress();
            return texts;
        },
        found);
    // A stopped lookup needs no branch of its own: ConnectDescriptor refuses once the stop is
    // raised, whatever address is found here.
    const StdString& address = found.address;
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
    // Already in network byte order, as inet_pton delivers it; only the port has to be converted.
    server.sin_addr.s_addr = address;
    // Connected without blocking, so that a stop ends a connect still waiting for the server (a full
    // backlog answers no SYN for minutes).
    SetSocketBlocking(0);
    bool connected = connect(descriptor, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
    // EINPROGRESS means that the handshake goes on in the background; any other error is final.
    if (!connected && errno == EINPROGRESS)
    {
        const short ready = m_stop.WaitForDescriptor(descriptor, POLLOUT, -1);
        int error = 0;
        socklen_t size = sizeof error;
        // Readiness only says that the attempt is over, since a refused connection also wakes the
        // wait. SO_ERROR tells the outcome: 0 for connected, otherwise the error, such as
        // ECONNREFUSED.
        connected = ready != 0 && !m_stop.IsRaised() &&
                    getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // Back to blocking on success and failure alike: ReceiveAll and SendAll take EAGAIN for a
    // failure, so they would give up whenever no data or buffer space is ready.
    SetSocketBlocking(1);
    return connected && !m_stop.IsRaised();
}

bool TCPSocket::LookUp(const HostLookup::Function& lookUp, HostTexts& texts)
{
    return HostLookup::Run(m_stop, lookUp, texts);
}

// Every receive passes through here, so an override supplies the bytes of headers, payloads and
// texts alike.
ssize_t TCPSocket::ReceiveSome(void* buffer, size_t size)
{
    return recv(GetSocketDescriptor(), buffer, size, 0);
}

// Fills the buffer from received up to size. The count is both input and output, so a caller can
// enlarge its buffer and go on where the last call ended.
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
            // EINTR does not come here: an interrupted recv is simply tried again, with nothing
            // lost.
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
    // Widened before the addition: with a 64-bit size_t, a length of 4294967295 gives 4294967299,
    // where 32-bit arithmetic would wrap to 3.
    const size_t size = static_cast<size_t>(length) + 4;
    std::vector<uint8_t> wire;
    size_t received = 0;
    Transfer result = Transfer::Complete;
    while (received < size && result == Transfer::Complete)
    {
        // For a length of 100000 the buffer grows to 65536 bytes, then to 100004, the second step
        // only after the first has filled. The resize may move the bytes, so data() is taken anew
        // each time.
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

// Both outputs are replaced on every call. Only Frame leaves a header, and its payload stays null
// when none is announced; Skipped and Ended leave both null.
TCPSocket::FrameRead TCPSocket::ReceiveFrame(std::unique_ptr<CommunicationsCommand>& header,
                                             std::unique_ptr<PayloadContainer>& payload)
{
    payload.reset();
    header = RecieveCommand();
    if (header == nullptr)
    {
        return FrameRead::Ended;
    }
    if (header->HasPayload() && header->GetLengthBytes() > kLongestRequestPayload)
    {
        // Copied out before the header is released, because the log text and the discard still
        // need it.
        const uint32_t length = header->GetLengthBytes();
        header.reset();
        Log(StdString("TCPSocket::ReceiveFrame  Request payload of " + std::to_string(length) + " bytes refused, more than " +
                      std::to_string(kLongestRequestPayload) + ": discarded"));
        DiscardPayload(length);
        return FrameRead::Skipped;
    }
    if (header->HasPayload())
    {
        payload = RecievePayload(header->GetLengthBytes());
        if (payload == nullptr)
        {
            header.reset();
            // The caller may go on reading after this: if the peer has closed, the next header
            // read finds that and returns Ended.
            return FrameRead::Skipped;
        }
    }
    return FrameRead::Frame;
}

void TCPSocket::DiscardPayload(uint32_t length)
{
    // Read in pieces: what a lying header announces is never held.
    std::vector<uint8_t> piece(kPayloadChunk);
    size_t left = static_cast<size_t>(length) + 4;
    while (left > 0)
    {
        // Starts at 0 for every piece, because each one overwrites the last. A length of 100000 is
        // read as 65536 and then 34468 bytes.
        size_t received = 0;
        const size_t size = std::min(left, piece.size());
        if (ReceiveAll(piece.data(), size, received) != Transfer::Complete)
        {
            // The header read that follows reports the close or the failure.
            return;
        }
        left -= size;
    }
}

StdString TCPSocket::ReceiveString()
{
    StdString text;
    ReceiveString(text);
    return text;
}

bool TCPSocket::ReceiveString(StdString& text)
{
    text = "NULL";
    char buffer[kStringBufferSize];
    ssize_t count = -1;
    do
    {
        // Only an interrupted call is repeated. A short receive is taken as the text, without
        // waiting for more.
        count = ReceiveSome(buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
    {
        Log("TCpSocket::ReceiveString Error in receiving String");
        return false;
    }
    if (count == 0)
    {
        return false;
    }
    const char* begin = buffer;
    // The bytes need not end in a zero, so the search stops at count; a full buffer without one is
    // taken whole. A leading zero byte gives an empty text and still true.
    text = StdString(std::string(begin, std::find(begin, begin + count, '\0')));
    return true;
}

// Adds to sentInAll without resetting it, so that one total can span a header and its payload. A
// size of 0 succeeds without a call to send.
bool TCPSocket::SendAll(const uint8_t* bytes, size_t size, int flags, size_t& sentInAll)
{
    const int descriptor = GetSocketDescriptor();
    // A peer that takes the bytes only a few at a time would hold the sender for as many send time-outs:
    // the whole transfer gets one time-out, and the call under way when it passes.
    timeval limit{};
    socklen_t limitSize = sizeof limit;
    // A send time-out of zero means no limit in the socket API, so the deadline computed below
    // then goes unused.
    const bool bounded = getsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, &limitSize) == 0 &&
                         (limit.tv_sec != 0 || limit.tv_usec != 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit.tv_sec) +
                          std::chrono::microseconds(limit.tv_usec);
    size_t sent = 0;
    while (sent < size)
    {
        const ssize_t count = send(descriptor, bytes + sent, size - sent, MSG_NOSIGNAL | flags);
        if (count > 0)
        {
            sent += static_cast<size_t>(count);
            sentInAll += static_cast<size_t>(count);
            // Looked at only while bytes remain: a transfer whose last bytes leave after the
            // deadline still counts as whole.
            if (bounded && sent < size && std::chrono::steady_clock::now() >= deadline)
            {
                return false;
            }
        }
        else if (count == 0 || errno != EINTR)
        {
            // A send that runs into the socket's time-out without moving a byte also ends here,
            // with EAGAIN.
            return false;
        }
    }
    return true;
}

// A failure with nothing sent leaves the stream between two messages, so the connection is kept.
void TCPSocket::EndIfCut(bool whole, size_t sent)
{
    if (!whole && sent > 0)
    {
        // The peer would take whatever is sent next for the rest of what was cut.
        Stop();
    }
}

// The text leaves as its bare bytes, with neither a length nor a closing zero; an empty text
// counts as sent.
bool TCPSocket::SendCommand(const StdString& text)
{
    size_t sent = 0;
    const bool whole = SendAll(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0, sent);
    if (!whole)
    {
        Log("TCPSocket::SendCommand Error in sending header information");
    }
    EndIfCut(whole, sent);
    return whole;
}

bool TCPSocket::SendCommand(const CommunicationsCommand* header)
{
    size_t sent = 0;
    const bool whole = SendHeader(header, 0, sent);
    EndIfCut(whole, sent);
    return whole;
}

// Leaves EndIfCut to the public senders, which alone know whether the header is the whole message
// or the first part of a frame.
bool TCPSocket::SendHeader(const CommunicationsCommand* header, int flags, size_t& sent)
{
    if (header == nullptr)
    {
        return false;
    }
    if (!SendAll(header->GetHeaderBuffer(), CommunicationsCommand::kHeaderSize, flags, sent))
    {
        Log("TCPSocket::SendCommand  Error in sending header information");
        return false;
    }
    return true;
}

bool TCPSocket::SendPayload(PayloadContainer* payload)
{
    size_t sent = 0;
    const bool whole = SendPayload(payload, sent);
    EndIfCut(whole, sent);
    return whole;
}

bool TCPSocket::SendPayload(PayloadContainer* payload, size_t& sent)
{
    if (payload == nullptr)
    {
        return true;
    }
    const std::vector<uint8_t>& wire = payload->GetBuffer();
    if (!SendAll(wire.data(), wire.size(), 0, sent))
    {
        Log("TCPSocket::SendPayload  Error in sending payload information");
        return false;
    }
    return true;
}

bool TCPSocket::SendCommandWithPayload(const CommunicationsCommand* header, PayloadContainer* payload)
{
    // Shared by both parts: if the 32 header bytes leave and the payload fails at its first byte,
    // the total is 32 and the socket is stopped, as the peer is now waiting for a payload.
    size_t sent = 0;
    // With the payload announced, header and payload leave together: sent alone, the payload would wait
    // for the peer's delayed acknowledgement of the header (some 40 ms on every reply).
    const bool whole = SendHeader(header, payload != nullptr ? MSG_MORE : 0, sent) && SendPayload(payload, sent);
    EndIfCut(whole, sent);
    return whole;
}
