/*
 * Runs real ReceiverThread objects against loopback servers and checks what they post to a probe
 * that stands for TestInterface. A test puts its configuration in place, starts a receiver,
 * accepts its connection where one is expected, and then writes frames, closes the link or kills
 * the thread. In each test the receiver's last message is a link-down notice, which is awaited
 * separately from the end of its thread. The kernel's TCP table gives two facts that the receiver
 * does not report: a connect still pending, and bytes that arrived but were not read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Frameworks/Messaging/TestCommandMessage.h"
#include "System/Probes.h"
#include "System/TestInterface/LinkFixture.h"
#include "System/TestInterface/ReceiverThread.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/RouterHarness.h"

namespace
{
using std::chrono::milliseconds;
using std::chrono::seconds;

const char* const kExitText = "ReceiverThread::Exit() Ethernet Receiver Thread Exiting";

// The queues of this process's connection to 127.0.0.1:port in the given state ("02" SYN_SENT, "01"
// established), as "tx_queue:rx_queue" in hexadecimal; empty without one.
std::string ConnectionQueues(int port, const std::string& wanted)
{
    std::ifstream table("/proc/self/net/tcp");
    char remote[32];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
    std::string line;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, local, peer, state, queues;
        // The match is on the peer column, which picks the client's end of a loopback connection;
        // the server's end has this port in the local column. The heading row matches no address
        // and needs no special handling.
        fields >> slot >> local >> peer >> state >> queues;
        if (peer == remote && state == wanted)
        {
            return queues;
        }
    }
    return std::string();
}

// Whether this process has a connect to 127.0.0.1:port waiting for the server's answer.
bool ConnectPending(int port)
{
    // The state matters when another socket of the test is connected to the same port: that one is
    // established and is not taken for the pending connect.
    return !ConnectionQueues(port, "02").empty();
}

// Bytes that arrived on this process's connection to 127.0.0.1:port and were not read; -1 without one.
long UnreadFrom(int port)
{
    const std::string queues = ConnectionQueues(port, "01");
    // The part after the colon is the receive queue: "00000000:00000020" gives 32. A result of 0
    // means connected with nothing unread, which differs from -1.
    return queues.empty() ? -1 : std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
}

// A free loopback port: nobody listens there.
int ClosedPort()
{
    LoopbackServer server;
    return server.Port();
}

class ReceiverThreadTest : public InterfaceProbeTest
{
protected:
    // The messages of this receiver that reached the probe: frame codes, or "down" for the link-down notice.
    std::vector<std::string> Posted(const ReceiverThread& receiver) const
    {
        // The probe collects the messages of all receivers in a test, so the link tells this
        // receiver's apart from those of earlier cases. Kept casts without a check, so the probe
        // must receive nothing but TestCommandMessage objects here.
        std::vector<std::string> posted;
        for (size_t i = 0; i < m_interface->KeptCount(); ++i)
        {
            const auto message = m_interface->Kept<TestCommandMessage>(i);
            if (message->GetLink() == receiver.GetLink())
            {
                posted.push_back(message->IsLinkDown() ? "down"
                                                       : std::to_string(message->GetCommunicationsCommand()->GetCommandCode()));
            }
        }
        return posted;
    }
    bool WaitForLinkDown(const ReceiverThread& receiver)
    {
        // The notice travels through the probe's queue and can arrive after the receiver's thread
        // has ended, so Join does not replace this wait.
        return WaitUntil(
            [&] {
                const std::vector<std::string> posted = Posted(receiver);
                return !posted.empty() && posted.back() == "down";
            },
            seconds(10));
    }
};

TEST_F(ReceiverThreadTest, KillEndsItAtOnceInEveryPhaseAndTheLinkDownNoticeStillComes)
{
    LoopbackServer listening;
    LoopbackServer full(0);
    const std::string listeningPort = std::to_string(listening.Port());
    const std::string fullPort = std::to_string(full.Port());
    const std::string closedPort = std::to_string(ClosedPort());
    std::vector<int> fillers;
    LogCapture log;
    int accepted = -1;
    // Each case names a phase and a condition that proves the receiver has reached it before Kill
    // is called. The start an hour ahead, the pending connect and the long pauses would outlast
    // the one-second limit if Kill did not interrupt them. The last two conditions also leave the
    // server's end in accepted, for the loop to close.
    const struct
    {
        const char* phase;
        std::string port;
        const char* attempts;
        const char* wait;
        ReceiverThread::Clock::duration startIn;
        std::function<bool()> reached;
    } cases[] = {
        {"waiting for its start", listeningPort, "1", "0", std::chrono::hours(1),
         [&] { return listening.Accept(milliseconds(200)) < 0; }},
        {"connecting to a server with a full backlog", fullPort, "1", "0", {},
         [&] { return WaitUntil([&] { return ConnectPending(full.Port()); }, seconds(10)); }},
        {"pausing after a failed attempt, attempts still to come", closedPort, "1000", "3600", {},
         [&] {
             return WaitUntil([&] { return log.Count("TCPSocket::ConnectToServer  Unable to connect to server") > 0; },
                              seconds(10));
         }},
        {"pausing after connecting", listeningPort, "1", "3600", {},
         [&] { return (accepted = listening.Accept()) >= 0; }},
        {"receiving", listeningPort, "1", "0", {}, [&] { return (accepted = listening.Accept()) >= 0; }},
    };
    // The full server's queue takes one connection; the receiver's is the one left waiting.
    fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(full.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket is non-blocking, so this call does not wait for the handshake. It stays open
    // until the loop is over, which keeps the queue full for the second case.
    connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.phase);
        log.Clear();
        // Declared before the receiver, so it is in place when the receiver reads its settings and
        // is removed after the receiver is destroyed.
        const LinkConfiguration configuration(Overrides{{"TestServerPortNumber", c.port.c_str()},
                                                        {"ConnectionRetryCount", c.attempts},
                                                        {"ConnectionRetryWaitPeriod", c.wait}});
        auto receiver = std::make_unique<ReceiverThread>(ReceiverThread::Clock::now() + c.startIn);
        ASSERT_TRUE(c.reached());
        const auto start = std::chrono::steady_clock::now();
        receiver->Kill();
        EXPECT_TRUE(receiver->Join());
        const auto latency = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        std::printf("Kill latency %s: %.3f ms\n", c.phase, latency.count() / 1000.0);
        EXPECT_LT(latency, seconds(1));
        ASSERT_TRUE(WaitForLinkDown(*receiver));
        EXPECT_EQ(std::vector<std::string>{"down"}, Posted(*receiver));
        if (accepted >= 0)
        {
            // The receiver is destroyed first, so its end of the connection must be closed by the
            // time the server's end is checked.
            receiver.reset();
            EXPECT_TRUE(PeerClosed(accepted, seconds(10)));
            listening.Close(accepted);
            accepted = -1;
        }
    }
    for (int filler : fillers)
    {
        close(filler);
    }
}

TEST_F(ReceiverThreadTest, PostsEachFrameWithItsLinkAndEndsWithOneNoticeWhenTheServerCloses)
{
    LoopbackServer server;
    const std::string port = std::to_string(server.Port());
    const LinkConfiguration configuration(Overrides{{"TestServerPortNumber", port.c_str()}});
    LogCapture log;
    ReceiverThread receiver;
    const int link = server.Accept();
    ASSERT_GE(link, 0);
    Request data;
    data.code = 30200;
    data.flags = 1;
    data.content = "SN-5";
    std::vector<uint8_t> frames = FrameBytes(Request());
    const std::vector<uint8_t> second = FrameBytes(data);
    frames.insert(frames.end(), second.begin(), second.end());
    // Both frames go out as one block, so the receiver has to find the boundary between them
    // itself.
    ASSERT_TRUE(WriteAll(link, frames));
    ASSERT_TRUE(WaitUntil([&] { return Posted(receiver).size() == 2; }, seconds(10)));
    server.Close(link);
    ASSERT_TRUE(WaitForLinkDown(receiver));
    EXPECT_TRUE(receiver.Join());
    EXPECT_EQ((std::vector<std::string>{"840", "30200", "down"}), Posted(receiver));
    EXPECT_EQ("SN-5", m_interface->Kept<TestCommandMessage>(1)->GetPayloadContainer()->GetDataString());
    EXPECT_EQ(1, log.Count("TCPSocket::RecieveCommand  Server Disconnected"));
    EXPECT_EQ(1, log.Count(kExitText));
}

TEST_F(ReceiverThreadTest, WithEveryCreditOutItReadsNothingMoreAndLaterDeliversEveryFrameInOrder)
{
    LoopbackServer server;
    const std::string port = std::to_string(server.Port());
    const LinkConfiguration configuration(Overrides{{"TestServerPortNumber", port.c_str()}});
    const auto credits = FrameCredits::Create(ReceiverThread::kFramesWaitingLimit);
    // The interface holds the first frame in its handler; the next ones wait in its queue.
    m_interface->HoldNextMessage();
    // A default time point is the clock's epoch, long past, so there is no wait before the start.
    // The test shares the credits to read how many are out.
    ReceiverThread receiver(ReceiverThread::Clock::time_point(), credits);
    const int link = server.Accept();
    ASSERT_GE(link, 0);
    constexpr int kFrames = 200;
    std::vector<uint8_t> stream;
    std::vector<std::string> codes;
    for (int i = 0; i < kFrames; ++i)
    {
        Request request;
        // The codes run from 44100 to 44299, which fits 16 bits, and no two are equal, so a lost,
        // repeated or reordered frame shows in the comparison.
        request.code = static_cast<uint16_t>(44100 + i);
        const std::vector<uint8_t> frame = FrameBytes(request);
        stream.insert(stream.end(), frame.begin(), frame.end());
        codes.push_back(std::to_string(request.code));
    }
    ASSERT_TRUE(WriteAll(link, stream));
    // A frame without content takes 32 bytes. With a limit of 64, for example, (200 - 64) * 32 =
    // 4352 bytes must stay in the socket; fewer would mean that the receiver read ahead without a
    // credit. kFrames has to exceed the limit for anything to remain.
    const long left = (kFrames - static_cast<long>(ReceiverThread::kFramesWaitingLimit)) * 32;
    ASSERT_TRUE(WaitUntil(
        [&] { return credits->InUse() == ReceiverThread::kFramesWaitingLimit && UnreadFrom(server.Port()) == left; },
        seconds(10)))
        << credits->InUse() << " credits out, " << UnreadFrom(server.Port()) << " bytes unread";
    ASSERT_TRUE(m_interface->WaitUntilHeld());
    // From here the probe works through its queue and credits come back, so reading resumes. The
    // probe keeps a copy of each message, so the copies must not hold credits or the stream would
    // stall.
    m_interface->Release();
    ASSERT_TRUE(WaitUntil([&] { return Posted(receiver).size() == codes.size(); }, seconds(10)));
    EXPECT_EQ(codes, Posted(receiver));
    server.Close(link);
    ASSERT_TRUE(WaitForLinkDown(receiver));
    EXPECT_TRUE(receiver.Join());
}

TEST_F(ReceiverThreadTest, WithoutAttemptsItEndsAtOnceWithItsNotice)
{
    LoopbackServer server;
    const std::string port = std::to_string(server.Port());
    const LinkConfiguration configuration(Overrides{{"TestServerPortNumber", port.c_str()}, {"ConnectionRetryCount", "0"}});
    ReceiverThread receiver;
    ASSERT_TRUE(WaitForLinkDown(receiver));
    EXPECT_TRUE(receiver.Join());
    // A connection made earlier would still be waiting in the server's queue, so asking after the
    // thread has ended misses none.
    EXPECT_EQ(-1, server.Accept(milliseconds(100)));
}

TEST_F(ReceiverThreadTest, ANumberOutsideItsRangeIsRefusedAndTheDefaultTaken)
{
    // The defaults are port 1200, one attempt and a wait of 3; a key left out takes its default
    // too. Hexadecimal is accepted: 0x4B1 is 4 * 256 + 11 * 16 + 1 = 1201. Zero is valid for the
    // attempts but not for the port. Most cases set no attempts, so they end without connecting;
    // the refused -1 falls back to one attempt.
    const struct
    {
        Overrides keys;
        const char* refused;  // null: nothing is logged
        int port;
        int attempts;
        int wait;
    } cases[] = {
        {{{"ConnectionRetryCount", "0"}, {"TestServerPortNumber", nullptr}, {"ConnectionRetryWaitPeriod", nullptr}},
         nullptr, 1200, 0, 3},
        {{{"ConnectionRetryCount", "0"}, {"TestServerPortNumber", "0"}}, "TestServerPortNumber", 1200, 0, 0},
        {{{"ConnectionRetryCount", "0"}, {"TestServerPortNumber", "0x4B1"}}, nullptr, 1201, 0, 0},
        {{{"ConnectionRetryCount", "-1"}, {"TestServerPortNumber", "9"}, {"ConnectionRetryWaitPeriod", "0"}},
         "ConnectionRetryCount", 9, 1, 0},
        {{{"ConnectionRetryCount", "0"}, {"ConnectionRetryWaitPeriod", "three"}}, "ConnectionRetryWaitPeriod", 1200, 0,
         3},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        const LinkConfiguration configuration(c.keys);
        ReceiverThread receiver;
        ASSERT_TRUE(WaitForLinkDown(receiver));
        ASSERT_TRUE(receiver.Join());
        EXPECT_EQ(c.port, receiver.GetPort());
        EXPECT_EQ(c.attempts, receiver.GetRetryCount());
        EXPECT_EQ(c.wait, receiver.GetRetryWaitPeriod());
        const std::string refusal = std::string("ReceiverThread::Initialize Invalid configuration item \"") +
                                    (c.refused != nullptr ? c.refused : "") + "\"";
        EXPECT_EQ(c.refused != nullptr ? 1 : 0, log.CountContaining(refusal)) << refusal;
        // Leaving a key out is allowed for these settings, so the first case must not log it as
        // missing.
        EXPECT_EQ(0, log.CountContaining("Missing configuration item"));
    }
}
}  // namespace
