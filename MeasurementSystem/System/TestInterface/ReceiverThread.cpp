/*
 * The thread makes one pass through Run: Initialize waits for the start time, reads the
 * configuration and connects, the loop then takes a credit, reads a frame and posts it together
 * with that credit, and Exit posts the closing notice. Kill works from outside by stopping
 * m_client, whose state the loop and its waits look at, so that the thread leaves by itself and
 * can be joined. Each message carries m_link, by which TestInterface tells this connection from an
 * earlier one.
 */
#include "System/TestInterface/ReceiverThread.h"

#include <atomic>

#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Configuration/TestInterfaceConfigInfo.h"
#include "Frameworks/Messaging/MessageController.h"
#include "System/SystemControl/SystemConfiguration.h"

namespace
{
// The link's defaults, taken by every key that is absent or refused.
constexpr const char* kDefaultServerIPAddress = "127.0.0.1";
constexpr const char* kDefaultServerName = "Local";
constexpr int kDefaultServerPort = 1200;
constexpr int kDefaultRetryCount = 1;
constexpr int kDefaultRetryWaitPeriod = 3;
constexpr const char* kDefaultInterfaceName = "eth0";

// Raised before it is used, so the first receiver of the process gets link 1.
std::atomic<uint64_t> g_links{0};

constexpr std::chrono::milliseconds kBacklogLook(2);

void Log(const StdString& text, LogLevel level)
{
    MessageController::LogMessage(text, level, Controller::TestInterface);
}
}  // namespace

std::unique_ptr<TestCommandMessage> CreateTestCommandMessage(std::unique_ptr<CommunicationsCommand> header,
                                                             std::unique_ptr<PayloadContainer> payload)
{
    auto message = std::make_unique<TestCommandMessage>();
    message->SetCommunicationsCommand(std::move(header));
    message->SetPayloadContainer(std::move(payload));
    return message;
}

ReceiverThread::ReceiverThread(Clock::time_point notBefore, std::shared_ptr<FrameCredits> credits)
    : m_serverPort(kDefaultServerPort),
      m_retryCount(kDefaultRetryCount),
      m_retryWaitPeriod(kDefaultRetryWaitPeriod),
      m_link(++g_links),
      m_notBefore(notBefore),
      m_credits(credits != nullptr ? std::move(credits) : FrameCredits::Create(kFramesWaitingLimit))
{
    SetName("TestInterface_ReceiverThread");
    // The members are complete before this call, because Run may begin before it returns.
    if (!CreateThread())
    {
        Detach();
    }
}

ReceiverThread::~ReceiverThread()
{
    if (HasThread())
    {
        // Kill comes before Join, which would otherwise wait on a thread that is still receiving.
        // The thread must have ended here, since the members it uses are destroyed next.
        Kill();
        Join();
    }
}

void ReceiverThread::Kill()
{
    Log("Killing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    // Stop comes before Wake: a thread waiting in Take asks IsStopped when woken, and in the other
    // order it could find it still false and go back to sleep.
    m_client.Stop();
    m_credits->Wake();
}

void ReceiverThread::ReadConfiguration()
{
    SystemConfigurationFile* file = GetSystemConfiguration();
    const TestInterfaceConfigInfo* section = file != nullptr ? file->GetTestInterfaceConfigInfo() : nullptr;
    ConfigurationReader reader(section, TestInterfaceConfigInfo::kSectionName, "ReceiverThread::Initialize",
                               Controller::TestInterface);
    m_serverIPAddress = reader.GetText("TestServerIPAddress", kDefaultServerIPAddress);
    m_serverName = reader.GetText("TestServerName", kDefaultServerName);
    m_interfaceName = reader.GetText("EthernetInterfaceName", kDefaultInterfaceName);
    // An absent number takes its default silently; a refused one (logged) keeps it too.
    for (auto key : {std::make_pair("TestServerPortNumber", &m_serverPort),
                     std::make_pair("ConnectionRetryCount", &m_retryCount),
                     std::make_pair("ConnectionRetryWaitPeriod", &m_retryWaitPeriod)})
    {
        if (reader.Has(key.first))
        {
            reader.ReadInt(key.first, *key.second);
        }
    }
}

bool ReceiverThread::Initialize()
{
    const bool initialized = ThreadBase::Initialize();
    // Waits out the spacing first, so that a restart reads the configuration as it is then.
    const auto spacing = std::chrono::ceil<std::chrono::milliseconds>(m_notBefore - Clock::now());
    // The spacing is rounded up, so that 0.4 ms still to go makes a pause of 1 ms and not of 0.
    // For a start time already past it is zero or negative and there is no pause.
    if (spacing.count() > 0)
    {
        m_client.Pause(spacing);
    }
    ReadConfiguration();
    m_client.SetServerIPAddress(m_serverIPAddress);
    m_client.SetServerName(m_serverName);
    m_client.SetInterfaceName(m_interfaceName);
    // A Kill during the pause is noticed here, before any look-up is made.
    if (!initialized || m_client.IsStopped())
    {
        return false;
    }
    if (!m_client.GetLocalHostInfo() || !m_client.ResolveServer())
    {
        return initialized;
    }
    bool connected = false;
    // The count is that of all attempts, not of those after the first: 3 gives at most three, and
    // zero or less gives none and returns false.
    for (int attempts = m_retryCount; !connected && attempts > 0; --attempts)
    {
        connected = m_client.Connect(m_serverPort);
        // Also after the attempt that succeeded: the server gets its moment before the first read.
        if (!m_client.Pause(std::chrono::seconds(m_retryWaitPeriod)))
        {
            return false;
        }
    }
    return connected;
}

void* ReceiverThread::Run()
{
    bool goOn = Initialize();
    while (goOn && m_client.IsConnected() && !m_client.IsStopped())
    {
        // The backlog is waited for before a credit is taken, so that a receiver held up by other
        // threads does not sit on a credit meanwhile.
        if (!WaitForTheBacklog())
        {
            break;
        }
        std::shared_ptr<FrameCredits::Credit> credit = m_credits->Take([this] { return m_client.IsStopped(); });
        if (credit == nullptr)
        {
            break;
        }
        std::unique_ptr<CommunicationsCommand> header;
        std::unique_ptr<PayloadContainer> payload;
        switch (m_client.ReceiveFrame(header, payload))
        {
        case TCPSocket::FrameRead::Frame:
        {
            std::unique_ptr<TestCommandMessage> message = CreateTestCommandMessage(std::move(header), std::move(payload));
            message->SetCredit(std::move(credit));
            PostToTestInterface(std::move(message));
            break;
        }
        // Nothing is posted, and the credit, still held by this pass, returns when the pass ends.
        case TCPSocket::FrameRead::Skipped:
            break;
        case TCPSocket::FrameRead::Ended:
            // The break leaves only the switch; goOn is what ends the loop.
            goOn = false;
            break;
        }
    }
    // Also reached when Initialize has failed, so TestInterface hears of a connection that never
    // came about and can start another receiver.
    Exit();
    return nullptr;
}

bool ReceiverThread::WaitForTheBacklog()
{
    // Looked at again every few milliseconds: no thread says when it has caught up.
    while (MessageBase::GetLiveCount() > kMessagesAliveLimit)
    {
        if (!m_client.Pause(kBacklogLook))
        {
            return false;
        }
    }
    // With no backlog the loop above never pauses, so a stop has to be asked for here as well.
    return !m_client.IsStopped();
}

int ReceiverThread::Exit()
{
    // Posted while this thread is still running: TestInterface joins it on receiving the notice,
    // and that join covers the lines that follow.
    PostToTestInterface(CreateTestCommandMessage(nullptr, nullptr));
    const int result = ThreadBase::Exit();
    Log("ReceiverThread::Exit() Ethernet Receiver Thread Exiting", INFORMATIONAL_LOG_LEVEL);
    return result;
}

void ReceiverThread::PostToTestInterface(std::unique_ptr<TestCommandMessage> message)
{
    // Link and address are set before the send, which takes the message away from this thread.
    message->SetLink(m_link);
    message->AddressStraightTo(Controller::TestInterface);
    // Without a router (a reset under way) TestInterface cannot be found: the message goes.
    MessageBase::SendOrDelete(std::move(message));
}
