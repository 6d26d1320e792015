/*
 * Opens a loopback TCP socket, keeps the accepted connections, and builds and parses the frames
 * that cross them by plain byte offsets. A frame starts with a 32-byte header of little-endian
 * fields, and a payload ends in a four-byte CRC. Accept yields a descriptor, WriteAll sends what
 * FrameBytes built, and ReadResponse fills a Response whose accessors decode it. Accepting and
 * reading wait in poll with a bound, so a silent peer gives a failed result instead of a hanging
 * test.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace
{
// Lowest byte first: 840 (0x0348) with width 2 is stored as 48 03. The bytes must exist already,
// since operator[] does not grow the vector.
void Put(std::vector<uint8_t>& bytes, size_t offset, size_t width, uint32_t value)
{
    for (size_t i = 0; i < width; ++i)
    {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

int Remaining(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped at 0, because a negative timeout makes poll wait without end.
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// Reads size bytes; false on a close, an error or the deadline.
bool ReadExactly(int connection, uint8_t* buffer, size_t size, std::chrono::steady_clock::time_point deadline)
{
    size_t got = 0;
    while (got < size)
    {
        pollfd ready{connection, POLLIN, 0};
        if (poll(&ready, 1, Remaining(deadline)) <= 0)
        {
            return false;
        }
        // recv may deliver only a part, so the loop asks for the rest with the time still left.
        const ssize_t n = recv(connection, buffer + got, size - got, 0);
        if (n <= 0)
        {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

LoopbackServer::LoopbackServer(int backlog)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The address carries port 0, so the kernel picks a free port and getsockname reads it back.
    // If a step fails, m_port stays 0.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_listener, backlog) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    {
        m_port = ntohs(address.sin_port);
    }
}

LoopbackServer::~LoopbackServer()
{
    for (int connection : m_connections)
    {
        close(connection);
    }
    close(m_listener);
}

int LoopbackServer::Accept(std::chrono::milliseconds bound)
{
    pollfd ready{m_listener, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(bound.count())) <= 0)
    {
        return -1;
    }
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0)
    {
        m_connections.push_back(connection);
    }
    return connection;
}

void LoopbackServer::Close(int connection)
{
    // Taking the descriptor off the list keeps the destructor from closing it again, when its
    // number may already belong to something else.
    const auto it = std::find(m_connections.begin(), m_connections.end(), connection);
    if (it != m_connections.end())
    {
        m_connections.erase(it);
        close(connection);
    }
}

// The common reflected CRC-32, as in zlib: "123456789" gives 0xCBF43926, and empty input gives 0.
uint32_t Crc32(const std::vector<uint8_t>& bytes)
{
    // Bit by bit, independent of the firmware's table.
    uint32_t crc = 0xFFFFFFFFU;
    for (uint8_t byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
    }
    return ~crc;
}

std::vector<uint8_t> FrameBytes(const Request& request)
{
    // Bytes 9, 17, 22 and 23 belong to no field below and keep the pad value.
    std::vector<uint8_t> bytes(32, request.pad);
    const bool data = (request.flags & 1U) != 0;
    const uint32_t length = data ? static_cast<uint32_t>(request.content.size()) : request.length;
    Put(bytes, 0, 4, request.firstAddress);
    Put(bytes, 4, 4, request.secondAddress);
    bytes[8] = request.headerByte;
    Put(bytes, 10, 2, request.flags);
    Put(bytes, 12, 2, request.code);
    Put(bytes, 14, 3, length);
    Put(bytes, 18, 2, request.periodSeconds);
    Put(bytes, 20, 2, request.periodFraction);
    Put(bytes, 24, 4, request.stampSeconds);
    Put(bytes, 28, 4, request.stampNanoseconds);
    if (data && length != 0)
    {
        std::vector<uint8_t> content(request.content.begin(), request.content.end());
        bytes.insert(bytes.end(), content.begin(), content.end());
        // The header's length leaves out the CRC: 5 bytes of content announce 5 and make a frame
        // of 32 + 5 + 4 = 41 bytes. XOR with a mask that is not 0 is certain to change the CRC.
        bytes.resize(bytes.size() + 4);
        Put(bytes, bytes.size() - 4, 4, Crc32(content) ^ (request.badCrc ? 0x5A5A5A5AU : 0U));
    }
    return bytes;
}

// The reverse of Put: from the highest byte down, 48 03 becomes 840. at() throws if the header has
// not been filled.
uint32_t Response::Field(size_t offset, size_t width) const
{
    uint32_t value = 0;
    for (size_t i = width; i > 0; --i)
    {
        value = (value << 8) | header.at(offset + i - 1);
    }
    return value;
}

std::vector<uint8_t> Response::Content() const
{
    return payload.size() < 4 ? std::vector<uint8_t>() : std::vector<uint8_t>(payload.begin(), payload.end() - 4);
}

std::string Response::Text() const
{
    // Eight bytes precede the text and a zero ends it, so "OK" takes 11 bytes and an empty text 9.
    const std::vector<uint8_t> content = Content();
    if (content.size() < 9 || content.back() != 0)
    {
        return "<no text item>";
    }
    return std::string(content.begin() + 8, content.end() - 1);
}

bool ReadResponse(int connection, Response& response, std::chrono::milliseconds bound)
{
    // One deadline covers header and payload together.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    response.header.assign(32, 0);
    if (!ReadExactly(connection, response.header.data(), 32, deadline))
    {
        return false;
    }
    // A response's length includes the CRC, unlike a request's, so nothing is added here.
    response.payload.assign(response.Length(), 0);
    return ReadExactly(connection, response.payload.data(), response.payload.size(), deadline);
}

bool PeerClosed(int connection, std::chrono::milliseconds bound)
{
    pollfd ready{connection, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(bound.count())) <= 0)
    {
        return false;
    }
    uint8_t byte = 0;
    // recv returns 0 only for an orderly close. A byte that arrives is consumed and gives false,
    // and so does a reset.
    return recv(connection, &byte, 1, 0) == 0;
}

bool NothingArrives(int connection, std::chrono::milliseconds span)
{
    pollfd ready{connection, POLLIN, 0};
    // Only a timeout gives 0, so a close by the peer counts as an arrival too.
    return poll(&ready, 1, static_cast<int>(span.count())) == 0;
}

bool WriteAll(int connection, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // Without MSG_NOSIGNAL, a send to a closed connection would raise SIGPIPE and end the test
        // process.
        const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
        {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

int Unread(int descriptor)
{
    // Stays 0 if the ioctl fails.
    int unread = 0;
    ioctl(descriptor, FIONREAD, &unread);
    return unread;
}
