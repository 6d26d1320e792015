/*
 * Runs TCPSocket and TCPClient against a loopback server in the same process and checks framing,
 * strings, time-outs, stopping and closing on real sockets. The fixture holds both ends of one
 * connection: the tests write raw bytes at the peer and read them through the client, or send
 * through the client and read at the peer. Receives that may block run in a std::async thread.
 * Closing the peer or calling Stop has to end such a receive, since the future's destructor waits
 * for its thread. Log texts are captured to show which failures were reported and which stayed
 * silent.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Frameworks/IPC/Networking/TCPClient.h"
#include "Frameworks/IPC/Networking/TCPSocket.h"
#include "System/Probes.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"

namespace
{
using std::chrono::milliseconds;
using std::chrono::seconds;

// These texts are looked up in the log, so their spelling and double spaces have to stay as the
// socket code writes them.
const char* const kDisconnected = "TCPSocket::RecieveCommand  Server Disconnected";
const char* const kPayloadFailed = "TCPSocket::RecievePayload  Error in receiving payload information";
const char* const kOversized = "TCPSocket::ReceiveFrame  Request payload of 4097 bytes refused, more than 4096: discarded";

// A client socket connected to a loopback server, and the server's end of the connection.
class Transfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As in the analyzer's tests and fuzz targets, a broken pipe would end the process: sends must
        // not raise it.
        std::signal(SIGPIPE, SIG_DFL);
        Connect();
    }

    // Tests with several cases call this again for a new pair of sockets, because a link that was
    // closed or stopped is not reused. A failed ASSERT here leaves only this function, not the
    // test that called it.
    void Connect()
    {
        m_client = std::make_unique<TCPSocket>();
        m_client->SetPortNumber(m_server.Port());
        m_client->ConnectToServer("127.0.0.1", HOST_BY_ADDRESS);
        ASSERT_TRUE(m_client->IsConnected());
        // Accepting after the connect works in one thread, as the kernel completes the handshake
        // while the connection waits in the listen queue.
        m_peer = m_server.Accept();
        ASSERT_GE(m_peer, 0);
    }

    // Writes each piece once the client has taken everything written before, so that the client's
    // receives really see the stream in these pieces.
    void WriteInPieces(const std::vector<uint8_t>& stream, const std::vector<size_t>& pieces)
    {
        size_t offset = 0;
        for (size_t piece : pieces)
        {
            ASSERT_TRUE(WriteAll(m_peer, std::vector<uint8_t>(stream.begin() + offset, stream.begin() + offset + piece)));
            offset += piece;
            // Needs a receive running in another thread: without one the bytes stay unread and the
            // wait fails after 10 s.
            ASSERT_TRUE(WaitUntil([&] { return Unread(m_client->GetSocketDescriptor()) == 0; }, seconds(10)));
        }
        // Guards the case tables: the pieces have to add up to the whole stream, or some bytes
        // would silently stay unsent.
        ASSERT_EQ(stream.size(), offset);
    }

    // Declared before the client so that it is destroyed after it.
    LoopbackServer m_server;
    std::unique_ptr<TCPSocket> m_client;
    int m_peer = -1;
};

std::vector<uint8_t> Stream(const std::vector<Request>& requests)
{
    std::vector<uint8_t> stream;
    for (const Request& request : requests)
    {
        const std::vector<uint8_t> frame = FrameBytes(request);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

// Sets the data flag even for empty content, which gives a frame with the flag but with length 0.
Request Data(uint16_t code, const std::string& content)
{
    Request request;
    request.code = code;
    request.flags = 1;
    request.content = content;
    return request;
}

TEST_F(Transfer, FramesAreReadWholeHoweverThePeerSplitsThemAndCutFramesAreNeverReturned)
{
    // A default request has code 840 and no payload, so it shows up as "840 " in the lists below.
    Request plain;
    Request badCrc = Data(30200, "SN-9");
    badCrc.badCrc = true;
    const std::string longest(TCPSocket::kLongestRequestPayload, 'L');
    // Takes the stream by value and shortens that copy. A size of 37 keeps the 32 header bytes and
    // 5 of the 14 bytes of content and CRC.
    const auto cut = [](std::vector<uint8_t> stream, size_t size) {
        stream.resize(size);
        return stream;
    };
    // A request takes 32 header bytes, its content and 4 CRC bytes. In the first case 10 + 11 + 11
    // fill the header, and 5 + 9 split the 14 bytes behind it in the middle of the content.
    const struct
    {
        const char* name;
        std::vector<uint8_t> stream;
        std::vector<size_t> pieces;
        // What each ReceiveFrame gave until the close ended the link: a code and a payload text, or
        // "skipped"; the close itself is not listed.
        std::vector<std::string> frames;
        std::vector<const char*> texts;  // each logged once
    } cases[] = {
        {"header in three writes, payload in two", Stream({Data(13005, "0123456789")}), {10, 11, 11, 5, 9},
         {"13005 0123456789"}, {kDisconnected}},
        {"two frames in one write", Stream({plain, Data(30200, "SN-1")}), {32 + 32 + 8}, {"840 ", "30200 SN-1"},
         {kDisconnected}},
        {"a wrong CRC is used as it is", Stream({badCrc}), {40}, {"30200 SN-9"}, {kDisconnected}},
        {"a data flag without length has no payload", Stream({Data(30200, ""), plain}), {64}, {"30200 ", "840 "},
         {kDisconnected}},
        {"a header cut short by the close", cut(Stream({plain}), 20), {20}, {}, {kDisconnected}},
        {"a payload cut short by the close", cut(Stream({Data(13005, "0123456789")}), 37), {32, 5}, {"skipped"},
         {kPayloadFailed}},
        {"the longest payload kept", Stream({Data(30200, longest)}), {32 + longest.size() + 4}, {"30200 " + longest},
         {kDisconnected}},
        {"a longer one read and discarded, the frame after it read", Stream({Data(30200, longest + "X"), plain}),
         {32 + longest.size() + 5 + 32}, {"skipped", "840 "}, {kOversized, kDisconnected}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Has to run beside WriteInPieces, which waits for this thread to take each piece. It
        // collects results until the peer's close makes ReceiveFrame return Ended.
        auto reader = std::async(std::launch::async, [this] {
            std::vector<std::string> frames;
            std::unique_ptr<CommunicationsCommand> header;
            std::unique_ptr<PayloadContainer> payload;
            for (TCPSocket::FrameRead read = m_client->ReceiveFrame(header, payload); read != TCPSocket::FrameRead::Ended;
                 read = m_client->ReceiveFrame(header, payload))
            {
                // Skipped does not end the loop: after an oversized payload the stream is still in
                // step, and the next frame is read as "840 ". After a cut payload the next call
                // gives Ended.
                if (read == TCPSocket::FrameRead::Skipped)
                {
                    frames.push_back("skipped");
                    continue;
                }
                frames.push_back(std::to_string(header->GetCommandCode()) + " " +
                                 (payload != nullptr ? std::string(payload->GetDataString()) : std::string()));
            }
            return frames;
        });
        WriteInPieces(c.stream, c.pieces);
        // Ends the reader's loop. It has to come before the wait, since without the close the
        // reader would block for another frame.
        m_server.Close(m_peer);
        ASSERT_EQ(std::future_status::ready, reader.wait_for(seconds(10)));
        EXPECT_EQ(c.frames, reader.get());
        for (const char* text : c.texts)
        {
            EXPECT_EQ(1, log.Count(text)) << text;
        }
        // The peer is closed and the client's link has ended, so the next case needs a new
        // connection.
        Connect();
    }
}

TEST_F(Transfer, EachStringIsOneReceiveOfAtMostTheBufferUpToItsFirstZeroByte)
{
    // Strings have no framing, so one receive takes what is there, up to 1024 bytes: 1500 arrive
    // as 1024 and 476. The length 5 is given explicitly because the literal would otherwise stop
    // at its inner zero.
    const struct
    {
        std::string sent;
        std::vector<std::string> received;
    } cases[] = {
        {std::string(1024, 'x'), {std::string(1024, 'x')}},
        {std::string(1500, 'y'), {std::string(1024, 'y'), std::string(476, 'y')}},
        {std::string("ab\0cd", 5), {"ab"}},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(WriteAll(m_peer, std::vector<uint8_t>(c.sent.begin(), c.sent.end())));
        // Waits until all the bytes have arrived; otherwise a receive could see only the first
        // part and return a shorter string.
        ASSERT_TRUE(WaitUntil([&] { return Unread(m_client->GetSocketDescriptor()) == static_cast<int>(c.sent.size()); },
                              seconds(10)));
        for (const std::string& expected : c.received)
        {
            EXPECT_EQ(expected, m_client->ReceiveString());
        }
    }
    LogCapture log;
    m_server.Close(m_peer);
    // Also shows that the "cd" behind the zero byte was taken and dropped with its receive: had it
    // stayed in the socket, it would come now. A closed link is told by the text "NULL", without a
    // log entry.
    EXPECT_EQ("NULL", m_client->ReceiveString());
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(Transfer, SendsToAPeerThatHasGoneFailWithTheirTextsAndTheProcessGoesOn)
{
    LogCapture log;
    m_server.Close(m_peer);
    CommunicationsCommand header;
    // The first sends may still be taken by the local socket; the peer's reset fails the later ones.
    ASSERT_TRUE(WaitUntil([&] { return !m_client->SendCommand(&header); }, seconds(10)));
    // This overload sends a plain text. Its log text differs from the header's by a single space
    // after SendCommand, so the two counts below tell the overloads apart.
    EXPECT_FALSE(m_client->SendCommand(StdString("text")));
    EXPECT_GE(log.Count("TCPSocket::SendCommand  Error in sending header information"), 1);
    EXPECT_EQ(1, log.Count("TCPSocket::SendCommand Error in sending header information"));
    // The cast picks the header overload. A missing header is a failure, while a missing payload
    // counts as success because there is nothing to send.
    EXPECT_FALSE(m_client->SendCommand(static_cast<const CommunicationsCommand*>(nullptr)));
    EXPECT_TRUE(m_client->SendPayload(nullptr));
}

TEST_F(Transfer, ASendCutShortByTheSendTimeOutEndsTheLinkWhichClosesWithoutLingering)
{
    // Far more than the two sockets' buffers hold (a loopback send buffer grows to 4 MiB).
    const std::string big(16 * 1024 * 1024, 'z');
    CommunicationsCommand header;
    PayloadContainer payload;
    payload.AddBytes(std::vector<uint8_t>(big.begin(), big.end()));
    // The bytes expected on the wire: the header as it stands, with the payload and its CRC
    // directly behind it.
    std::vector<uint8_t> frame(header.GetHeaderBuffer(), header.GetHeaderBuffer() + CommunicationsCommand::kHeaderSize);
    const std::vector<uint8_t>& wire = payload.GetBuffer();
    frame.insert(frame.end(), wire.begin(), wire.end());
    const struct
    {
        const char* send;
        std::function<bool(TCPSocket&)> call;
        // Points into big or frame, both of which outlive the table.
        const uint8_t* bytes;  // what the send was to send
        size_t size;
        const char* text;
    } cases[] = {
        {"a text", [&](TCPSocket& socket) { return socket.SendCommand(StdString(big)); },
         reinterpret_cast<const uint8_t*>(big.data()), big.size(),
         "TCPSocket::SendCommand Error in sending header information"},
        {"a frame", [&](TCPSocket& socket) { return socket.SendCommandWithPayload(&header, &payload); }, frame.data(),
         frame.size(), "TCPSocket::SendPayload  Error in sending payload information"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.send);
        // The first case uses the connection made by SetUp; the one before has ended its link by
        // the time a later case starts.
        if (&c != &cases[0])
        {
            Connect();
        }
        LogCapture log;
        // As a link's connection is: lingering 10 s on close, a receive under way in another thread.
        m_client->SetLingerOnOff(true);
        // With data still unsent, this would let a close wait up to 10 s. The check below that
        // closing takes less than 1 s shows that the lingering is given up after a failed send.
        m_client->SetLingerSeconds(10);
        // The peer reads nothing during the send, so the buffers fill up and only this time-out of
        // 1 s ends the call.
        m_client->SetSendTimeout(1);
        // The peer sends nothing either, so this receive can end only because the failed send
        // stops the link.
        auto reader = std::async(std::launch::async, [this] {
            std::unique_ptr<CommunicationsCommand> received;
            std::unique_ptr<PayloadContainer> receivedPayload;
            return m_client->ReceiveFrame(received, receivedPayload);
        });
        // Ends the receive also when a check fails, before the future waits for it.
        const std::unique_ptr<TCPSocket, void (*)(TCPSocket*)> stopAtTheEnd(m_client.get(),
                                                                           [](TCPSocket* socket) { socket->Stop(); });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.call(*m_client));
        // Somewhat less than the 1 s time-out, to allow for timer tolerance, but enough to show
        // that the send waited and did not fail at once.
        EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(900));
        EXPECT_EQ(1, log.Count(c.text));
        EXPECT_TRUE(m_client->IsStopped());
        ASSERT_EQ(std::future_status::ready, reader.wait_for(seconds(10)));
        EXPECT_EQ(TCPSocket::FrameRead::Ended, reader.get());
        const auto closing = std::chrono::steady_clock::now();
        m_client->CloseConnection();
        EXPECT_LT(std::chrono::steady_clock::now() - closing, seconds(1));
        // The peer reads what had left, then the close: nothing after the cut.
        std::vector<uint8_t> received;
        std::vector<uint8_t> buffer(1 << 20);
        // Starts at 1 only to enter the loop. The peer's close gives 0 and an error gives -1,
        // which std::max turns into an empty range.
        for (ssize_t count = 1; count > 0;)
        {
            // Limits the wait, since recv on a link that was never closed would block for good.
            ASSERT_FALSE(NothingArrives(m_peer, seconds(10)));
            count = recv(m_peer, buffer.data(), buffer.size(), 0);
            received.insert(received.end(), buffer.begin(), buffer.begin() + std::max<ssize_t>(count, 0));
        }
        // Shows that the send really was cut, and keeps std::equal within the bytes that c.bytes
        // points to.
        ASSERT_LT(received.size(), c.size);
        EXPECT_TRUE(std::equal(received.begin(), received.end(), c.bytes)) << "not what was sent first";
    }
}

TEST_F(Transfer, AResponseLeavesWholeWithoutWaitingForThePeersAcknowledgement)
{
    // A peer that answers every response, as a test server does. A payload sent apart from its header
    // waits for the peer's delayed acknowledgement of the header: some 40 ms on each round trip.
    CommunicationsCommand header;
    PayloadContainer payload;
    payload.AddString("TEST_STATE");
    // A fresh header has length 0 and would announce no payload. The size set here includes the
    // CRC, as in a built response.
    header.SetLength(payload.GetSize());
    constexpr int kRoundTrips = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundTrips; ++i)
    {
        ASSERT_TRUE(m_client->SendCommandWithPayload(&header, &payload));
        Response response;
        ASSERT_TRUE(ReadResponse(m_peer, response));
        ASSERT_EQ(payload.GetSize(), response.payload.size());
        // The client waits for this answer before it sends again, so each round trip stands alone
        // and a delay in one cannot be hidden by the next.
        ASSERT_TRUE(WriteAll(m_peer, {'!'}));
        ASSERT_EQ("!", m_client->ReceiveString());
    }
    // Allows 50 * 20 ms = 1 s in total. With a delay of 40 ms on each round trip it would take at
    // least 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kRoundTrips * milliseconds(20));
}

TEST_F(Transfer, ClosingTwiceDoesNothingTheSecondTime)
{
    LogCapture log;
    m_client->CloseConnection();
    // Closing resets the descriptor and the port to -1, so the second close has no descriptor left
    // to act on.
    EXPECT_EQ(-1, m_client->GetSocketDescriptor());
    EXPECT_EQ(-1, m_client->GetPortNumber());
    EXPECT_TRUE(PeerClosed(m_peer, seconds(10)));
    m_client->CloseConnection();
    EXPECT_TRUE(log.Texts().empty());
    // The flag tells the last connect's result, not the state of the descriptor.
    EXPECT_TRUE(m_client->IsConnected());
}

TEST_F(Transfer, StopEndsABlockedReceiveAndKeepsTheDescriptorUntilItIsClosed)
{
    auto reader = std::async(std::launch::async, [this] {
        std::unique_ptr<CommunicationsCommand> header;
        std::unique_ptr<PayloadContainer> payload;
        return m_client->ReceiveFrame(header, payload);
    });
    // The time-out is the wanted result: it shows that the receive is blocked when Stop is called.
    EXPECT_EQ(std::future_status::timeout, reader.wait_for(milliseconds(100)));
    const int descriptor = m_client->GetSocketDescriptor();
    m_client->Stop();
    ASSERT_EQ(std::future_status::ready, reader.wait_for(seconds(10)));
    EXPECT_EQ(TCPSocket::FrameRead::Ended, reader.get());
    EXPECT_EQ(descriptor, m_client->GetSocketDescriptor());
    // The descriptor is still open in the kernel, so its number can't be given to another file
    // while a thread may still be using it. CloseConnection is what releases it.
    EXPECT_GE(fcntl(descriptor, F_GETFD), 0);
    // Once stopped, a pause of an hour returns false at once; otherwise the test would hang here.
    EXPECT_FALSE(m_client->Pause(seconds(3600)));
    m_client->CloseConnection();
    EXPECT_EQ(-1, fcntl(descriptor, F_GETFD));
}

TEST(TCPConnect, StopEndsAConnectThatTheServerLeavesPending)
{
    // The smallest listen queue, so that a few connections are enough to fill it.
    LoopbackServer server(0);
    // Fill the listen queue: a connect beyond it gets no answer to its SYN.
    std::vector<int> fillers;
    bool full = false;
    // Gives up after 16 sockets, so a system that keeps accepting fails the ASSERT below instead
    // of looping forever.
    while (!full && fillers.size() < 16)
    {
        // Non-blocking, so that connect returns at once and poll can tell whether the handshake
        // completes.
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(server.Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
        pollfd ready{filler, POLLOUT, 0};
        // A connected socket becomes writable. If nothing happens within 300 ms, the server has
        // left this connect pending and the queue is full.
        full = poll(&ready, 1, 300) == 0;
    }
    ASSERT_TRUE(full);
    TCPSocket client;
    client.SetPortNumber(server.Port());
    auto connect = std::async(std::launch::async, [&client] { client.ConnectToServer("127.0.0.1", HOST_BY_ADDRESS); });
    // Still waiting after 300 ms, so it is Stop that ends the connect and not a quick refusal.
    EXPECT_EQ(std::future_status::timeout, connect.wait_for(milliseconds(300)));
    const auto start = std::chrono::steady_clock::now();
    client.Stop();
    ASSERT_EQ(std::future_status::ready, connect.wait_for(seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(1));
    EXPECT_FALSE(client.IsConnected());
    // The fillers stay open until here because they keep the queue full during the connect.
    for (int filler : fillers)
    {
        close(filler);
    }
}

// HOST_BY_ADDRESS accepts a numeric address only. Even "localhost" fails, and the server must see
// no connection.
TEST(TCPConnect, AHostNameIsNoAddressToConnectTo)
{
    LoopbackServer server;
    LogCapture log;
    TCPSocket client;
    client.SetPortNumber(server.Port());
    testing::internal::CaptureStdout();
    client.ConnectToServer("localhost", HOST_BY_ADDRESS);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(1, log.Count("HostInfo::HostInfo(StdString & hostName, hostType type) Unable to get netAddr for server - "
                           "localhost"));
    EXPECT_EQ(1, log.Count("TCPSocket::ConnectToServer  Unable to connect to server"));
    EXPECT_EQ(-1, server.Accept(milliseconds(200)));
    // The lookup's texts are told by the thread that connects, not by the thread the lookup ran on.
    EXPECT_NE(std::string::npos, printed.find("HostInfo.cpp")) << printed;
    EXPECT_NE(std::string::npos, printed.find(", hostname IP: localhost\n")) << printed;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        // A text told by the lookup's own thread would carry a different thread id.
        EXPECT_EQ(std::this_thread::get_id(), entry.thread) << entry.text;
    }
}

TEST(TCPClientTest, SendsNothingBeforeItHasConnected)
{
    LogCapture log;
    TCPClient client;
    CommunicationsCommand header;
    PayloadContainer payload;
    EXPECT_FALSE(client.IsConnected());
    // Fails without logging: not being connected yet is a normal state for the client, not an
    // error to report.
    EXPECT_FALSE(client.SendCommand(&header, &payload));
    EXPECT_TRUE(log.Texts().empty());
}

TEST(TCPClientTest, ReportsTheHardwareAddressOfItsInterface)
{
    TCPClient client;
    EXPECT_EQ("eth0", client.GetInterfaceName());
    client.SetInterfaceName("lo");
    // The loopback interface has a hardware address of six zero bytes. With true the raw bytes
    // come back, with false the text form.
    EXPECT_EQ(std::vector<uint8_t>(6, 0), client.GetMACAddress(true));
    const std::string text = "00:00:00:00:00:00";
    std::vector<uint8_t> expected(text.begin(), text.end());
    // The text form ends with a zero byte, which makes 17 + 1 = 18 bytes.
    expected.push_back(0);
    EXPECT_EQ(expected, client.GetMACAddress(false));
    // An interface that does not exist gives an empty result in both forms, which can be told from
    // the zeros of the loopback interface.
    client.SetInterfaceName("nosuchif0");
    EXPECT_TRUE(client.GetMACAddress(true).empty());
    EXPECT_TRUE(client.GetMACAddress(false).empty());
    // Values with leading zeros and letters show that each byte gets two digits in upper case.
    const uint8_t address[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ("00:1A:2B:3C:4D:5E", FormatMACAddress(address));
}

TEST(TCPClientTest, ConnectsToTheServerAtItsAddress)
{
    LoopbackServer server;
    TCPClient client;
    // The address has to be set before ResolveServer and Connect, which work on it; Connect itself
    // is given only the port.
    client.SetServerIPAddress("127.0.0.1");
    EXPECT_TRUE(client.GetLocalHostInfo());
    EXPECT_TRUE(client.ResolveServer());
    EXPECT_EQ("127.0.0.1", client.GetServerIPAddress());
    EXPECT_TRUE(client.Connect(server.Port()));
    const int peer = server.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(client.SendString("hello"));
    Response nothing;
    std::vector<uint8_t> received(5);
    // MSG_WAITALL makes recv wait for all five bytes even if the text arrives in parts.
    ASSERT_EQ(5, recv(peer, received.data(), received.size(), MSG_WAITALL));
    EXPECT_EQ("hello", std::string(received.begin(), received.end()));
}
}  // namespace
