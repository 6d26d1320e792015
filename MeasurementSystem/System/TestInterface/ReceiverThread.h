#ifndef SYSTEM_TESTINTERFACE_RECEIVERTHREAD_H
#define SYSTEM_TESTINTERFACE_RECEIVERTHREAD_H

#include <chrono>
#include <cstdint>
#include <memory>

#include "Frameworks/IPC/Networking/TCPClient.h"
#include "Frameworks/Messaging/TestCommandMessage.h"
#include "Frameworks/Threading/ThreadBase.h"
#include "Frameworks/Utilities/StdString.h"

// The test link: one thread that connects to the test server, reads its frames and posts each straight
// into TestInterface's queue as a TestCommandMessage, and ends with one link-down notice (an empty
// TestCommandMessage) however it ends. One receiver serves one connection.
//
// TestInterface creates it (the thread runs from construction), stops it with Kill from any thread, then
// joins and deletes it; the connection is closed only then, after the join.
class ReceiverThread final : public ThreadBase
{
public:
    using Clock = std::chrono::steady_clock;

    // No connection attempt is made before notBefore (TestInterface spaces its receivers).
    explicit ReceiverThread(Clock::time_point notBefore = Clock::time_point());
    // Stops and joins a thread still running.
    ~ReceiverThread() override;

    void* Run() override;
    // Ends the thread at once from any thread, whatever it is doing: waiting to start, connecting,
    // pausing after an attempt or receiving.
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
};

// A new message owning both (either may be null).
std::unique_ptr<TestCommandMessage> CreateTestCommandMessage(std::unique_ptr<CommunicationsCommand> header,
                                                             std::unique_ptr<PayloadContainer> payload);

#endif
