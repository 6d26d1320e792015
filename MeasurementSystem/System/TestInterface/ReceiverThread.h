#ifndef SYSTEM_TESTINTERFACE_RECEIVERTHREAD_H
#define SYSTEM_TESTINTERFACE_RECEIVERTHREAD_H

#include <chrono>
#include <cstdint>
#include <memory>

#include "Frameworks/IPC/Networking/TCPClient.h"
#include "Frameworks/Messaging/TestCommandMessage.h"
#include "Frameworks/Threading/ThreadBase.h"
#include "Frameworks/Utilities/StdString.h"
#include "System/TestInterface/FrameCredits.h"

// The test link: one thread that connects to the test server, reads its frames and posts each straight
// into TestInterface's queue as a TestCommandMessage, and ends with one link-down notice (an empty
// TestCommandMessage) however it ends. One receiver serves one connection.
//
// TestInterface creates it (the thread runs from construction), stops it with Kill from any thread, then
// joins and deletes it; the connection is closed only then, after the join.
//
// It reads a frame only with a credit in hand (FrameCredits): while kFramesWaitingLimit frames wait for
// TestInterface, or the program is behind with more than kMessagesAliveLimit messages, it reads nothing,
// and the server is held back by TCP flow control.
class ReceiverThread final : public ThreadBase
{
public:
    using Clock = std::chrono::steady_clock;

    // Frames read and not yet done with (waiting in TestInterface's queue, or handed to the engine and
    // not yet answered) before the receiver stops reading. A test server sends one request and waits
    // for its answer, or keeps a few under way; eight keep the interface busy without a round trip
    // between frames, while what they hold stays small (eight headers and short texts, at most
    // TCPSocket::kLongestRequestPayload each): a server that sends faster than it reads, or never
    // reads, grows nothing but the kernel's socket buffers.
    static constexpr size_t kFramesWaitingLimit = 8;
    // Messages alive in the whole program (queued for any thread, log texts included) beyond which the
    // receiver reads no frame either. What the frames make other threads do waits with them, whichever
    // thread is slowest: the logging thread writes a reply's text slower than the interface answers a
    // test pattern. A running system holds a few dozen; a thousand small messages are some 300 KB.
    static constexpr long kMessagesAliveLimit = 1024;

    // No connection attempt is made before notBefore (TestInterface spaces its receivers). The credits
    // are shared with whoever hands them on; null: a pool of kFramesWaitingLimit of its own.
    explicit ReceiverThread(Clock::time_point notBefore = Clock::time_point(),
                            std::shared_ptr<FrameCredits> credits = nullptr);
    // Stops and joins a thread still running.
    ~ReceiverThread() override;

    void* Run() override;
    // Ends the thread at once from any thread, whatever it is doing: waiting to start, looking up,
    // connecting, pausing after an attempt, waiting for a credit or receiving. The connection then
    // closes without lingering.
    void Kill() override;
    // The link-down notice.
    int Exit() override;
    // The link's configuration and the connection; true when connected.
    bool Initialize() override;

    // The connection, the reply channel of the commands it delivers.
    TCPClient* GetClient() { return &m_client; }
    // Unique to this receiver in the process; every message it posts carries it.
    uint64_t GetLink() const { return m_link; }
    // Whether its thread was started and has not been joined yet.
    bool HasThread() const { return GetThreadId() != 0; }

    // The link's keys as this receiver read them.
    int GetPort() const { return m_serverPort; }
    int GetRetryCount() const { return m_retryCount; }
    int GetRetryWaitPeriod() const { return m_retryWaitPeriod; }

private:
    void ReadConfiguration();
    // Waits while the program holds more than kMessagesAliveLimit messages; false when killed.
    bool WaitForTheBacklog();
    void PostToTestInterface(std::unique_ptr<TestCommandMessage> message);

    TCPClient m_client;
    StdString m_serverIPAddress;
    StdString m_serverName;
    int m_serverPort;
    int m_retryCount;
    int m_retryWaitPeriod;
    StdString m_interfaceName;
    uint64_t m_link;
    Clock::time_point m_notBefore;
    std::shared_ptr<FrameCredits> m_credits;
};

// A new message owning both (either may be null).
std::unique_ptr<TestCommandMessage> CreateTestCommandMessage(std::unique_ptr<CommunicationsCommand> header,
                                                             std::unique_ptr<PayloadContainer> payload);

#endif
