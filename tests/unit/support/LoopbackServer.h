#ifndef TESTS_UNIT_SUPPORT_LOOPBACKSERVER_H
#define TESTS_UNIT_SUPPORT_LOOPBACKSERVER_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A TCP listener on 127.0.0.1 at a port of its own, standing for the test server in process, and the
// frames it speaks, built and read here independently of the firmware's classes.
class LoopbackServer
{
public:
    // backlog: the listen queue (a full one leaves a connect pending).
    explicit LoopbackServer(int backlog = 8);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }
    int ListeningDescriptor() const { return m_listener; }
    // The next connection, or -1 when none came within bound. The server owns it.
    int Accept(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Closes one accepted connection.
    void Close(int connection);

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_connections;
};

// A request frame with its payload (content, then the CRC-32 little-endian) when the data flag is set
// and the length is not 0. The period is whole seconds and ten-thousandths.
struct Request
{
    uint16_t code = 840;
    uint16_t flags = 0;
    uint32_t length = 0;  // the count, or with the data flag the content's length (taken from content)
    uint16_t periodSeconds = 0;
    uint16_t periodFraction = 0;
    std::string content;
    uint32_t firstAddress = 0x04030201;
    uint32_t secondAddress = 0x0D0C0B0A;
    uint8_t headerByte = 0xA5;
    uint8_t pad = 0xEE;
    uint32_t stampSeconds = 0x11223344;
    uint32_t stampNanoseconds = 0x00556677;
    bool badCrc = false;
};
std::vector<uint8_t> FrameBytes(const Request& request);

struct Response
{
    std::vector<uint8_t> header;   // 32 bytes
    std::vector<uint8_t> payload;  // as announced: content and CRC
    uint32_t Field(size_t offset, size_t width) const;
    uint16_t Code() const { return static_cast<uint16_t>(Field(12, 2)); }
    uint32_t Length() const { return Field(14, 3); }
    std::vector<uint8_t> Content() const;
    // The text of a response that holds one text item.
    std::string Text() const;
};

// Reads one response (32 bytes, then its length); false when it did not all come within bound.
bool ReadResponse(int connection, Response& response, std::chrono::milliseconds bound = std::chrono::seconds(10));
// Whether the peer closed the connection (and nothing else came) within bound.
bool PeerClosed(int connection, std::chrono::milliseconds bound);
// Whether nothing at all arrives within span.
bool NothingArrives(int connection, std::chrono::milliseconds span);
bool WriteAll(int connection, const std::vector<uint8_t>& bytes);
// Unread bytes in a socket's receive queue.
int Unread(int descriptor);

uint32_t Crc32(const std::vector<uint8_t>& bytes);

#endif
