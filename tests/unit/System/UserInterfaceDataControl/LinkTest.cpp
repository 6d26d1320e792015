#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Frameworks/Messaging/GUIResponseMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MeasurementStatusMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "System/Probes.h"
#include "System/UserInterfaceDataControl/ReceiverThreadForGUI.h"
#include "System/UserInterfaceDataControl/UserInterfaceDataControl.h"
#include "support/LiveMessageCheck.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/RouterHarness.h"
#include "support/TempRoot.h"

namespace
{
using std::chrono::milliseconds;
using std::chrono::seconds;
using GuiAction = UserInterfaceDataControl::GuiAction;

const char* const kNoGuiText = "UserInterfaceDataControl::SendStringToGUI :: Failed to send message to GUI.";
const char* const kWriteFailedText = "TCPSocket::SendCommand Error in sending header information";

// The two queue columns ("tx:rx", hexadecimal) of this process's established loopback connection whose
// local or remote port is the one given.
std::string Queues(int port, bool local)
{
    std::ifstream table("/proc/self/net/tcp");
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    std::string line;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state, queues;
        fields >> slot >> localAddress >> remoteAddress >> state >> queues;
        if ((local ? localAddress : remoteAddress) == wanted && state == "01")
        {
            return queues;
        }
    }
    return "";
}

// Nothing left in either queue, or the connection is no longer established.
bool Drained(const std::string& queues)
{
    return queues.empty() || queues == "00000000:00000000";
}

// A port where nothing listens: bound but not listening, so connects to it are refused. (A port merely
// freed may be given to the connecting socket itself, which then connects to itself.)
class RefusingPort
{
public:
    RefusingPort() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        {
            m_port = ntohs(address.sin_port);
        }
    }
    ~RefusingPort() { close(m_socket); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

// The GUI's end of the link: texts are read up to their backquote, commands written one per write.
class GuiEnd
{
public:
    GuiEnd(int connection, int guiPort) : m_connection(connection), m_guiPort(guiPort) {}

    // The next whole text, backquote included; empty when none came within bound.
    std::string NextText(milliseconds bound = seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;)
        {
            const size_t end = m_pending.find('`');
            if (end != std::string::npos)
            {
                const std::string text = m_pending.substr(0, end + 1);
                m_pending.erase(0, end + 1);
                return text;
            }
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{m_connection, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            {
                return "";
            }
            char buffer[4096];
            const ssize_t count = recv(m_connection, buffer, sizeof buffer, 0);
            if (count <= 0)
            {
                return "";
            }
            m_pending.append(buffer, static_cast<size_t>(count));
        }
    }

    // Writes a command and waits until the analyzer has read it, so that the next one is a read of its own.
    bool Command(const std::string& text)
    {
        return WriteAll(m_connection, std::vector<uint8_t>(text.begin(), text.end())) &&
               WaitUntil([this] { return Drained(Queues(m_guiPort, true)) && Drained(Queues(m_guiPort, false)); },
                         seconds(10));
    }

    int Connection() const { return m_connection; }

private:
    int m_connection;
    int m_guiPort;
    std::string m_pending;
};

// The real router, a probe standing for SystemControl (it gets every command, and sends what the tests
// route), and the controller under test linked to an in-process GUI on a port of its own, at once.
class GuiLinkTest : public LiveMessageCheck
{
protected:
    void SetUp() override
    {
        LiveMessageCheck::SetUp();
        m_harness = std::make_unique<RouterHarness>();
        m_system = &m_harness->AddProbe("SystemControl");
        m_harness->RegisterForAllCommands(*m_system);
    }
    void TearDown() override
    {
        m_harness.reset();
        LiveMessageCheck::TearDown();
    }

    // Starts the controller for a GUI at port, in IDLE_STATE once this returns.
    void StartController(int port)
    {
        m_ui = &m_harness->Adopt(new UserInterfaceDataControl(port, milliseconds(0)));
        m_harness->RegisterForAllCommands(*m_ui);
        MoveTo(IDLE_STATE);
    }
    // Starts the controller and takes its connection.
    // The GUI's accept can come before the receiver has taken its connect as made; a text sent in between
    // is not sent. A stop while idle, which does nothing, is read only once the link is up. The receiver
    // passes it on after the read: once it is in the controller's queue, a state command sent later is
    // handled after it (handled in the running state, it would stop the run).
    GuiEnd Connect(LoopbackServer& gui)
    {
        StartController(gui.Port());
        const int connection = gui.Accept();
        EXPECT_GE(connection, 0);
        GuiEnd end(connection, gui.Port());
        EXPECT_TRUE(end.Command("1"));
        EXPECT_TRUE(WaitUntil([&] { return m_log.CountContaining(kCommandQueued) > 0; }, seconds(10)));
        return end;
    }

    void MoveTo(SystemState state)
    {
        static const CommandType kMoves[] = {MOVE_TO_IDLE, MOVE_TO_IDLE, MOVE_TO_RUNNING, MOVE_TO_SHUTDOWN,
                                             MOVE_TO_TEST};
        m_system->SendCommand(kMoves[state]);
        ASSERT_TRUE(WaitUntil([&] { return m_ui->GetState() == state; }, seconds(10)));
    }

    void Route(DataMessage* message) { MessageController::SendMessage(message, Controller::SystemControl); }
    void RouteStatus(const std::string& text)
    {
        auto* message = new MeasurementStatusMessage;
        MeasurementStatusInfo info;
        info.SetText(text);
        message->SetMeasurementStatusInfo(info);
        Route(message);
    }

    // The commands the controller has sent so far: a command routed from the probe after everything the
    // controller did before it is handled last, since the router keeps the order.
    std::vector<int> CommandsFromController()
    {
        const size_t fences = Commands(m_system->Messages(), m_system).size() + 1;
        m_system->SendCommand(COLLECT_MEASUREMENT);
        EXPECT_TRUE(m_system->WaitUntil([&](const std::vector<ProbeController::Record>& records) {
            return Commands(records, m_system).size() >= fences;
        }));
        return Commands(m_system->Messages(), m_ui);
    }
    static std::vector<int> Commands(const std::vector<ProbeController::Record>& records, const ThreadControl* source)
    {
        std::vector<int> commands;
        for (const ProbeController::Record& record : records)
        {
            if (record.isCommand && record.source == source)
            {
                commands.push_back(record.code);
            }
        }
        return commands;
    }

    static constexpr const char* kCommandQueued =
        "Data Message (USER_INTERFACE_DATA_MESSAGE) : From - UserInterfaceDataControl : To - UserInterfaceDataControl";

    // From the fixture's start, before any thread of the test logs.
    LogCapture m_log;
    std::unique_ptr<RouterHarness> m_harness;
    ProbeController* m_system = nullptr;
    UserInterfaceDataControl* m_ui = nullptr;
};

TEST(GuiCommands, EachCodeActsOnlyInItsStates)
{
    const SystemState states[] = {IDLE_STATE, RUNNING_STATE, SHUTDOWN_STATE, TEST_STATE, INITIALIZING_STATE};
    for (const SystemState state : states)
    {
        SCOPED_TRACE(state);
        EXPECT_EQ(state == IDLE_STATE ? GuiAction::Nothing : GuiAction::MoveToIdle,
                  UserInterfaceDataControl::ActionFor(1, state));
        EXPECT_EQ(state == RUNNING_STATE ? GuiAction::Nothing : GuiAction::MoveToRunning,
                  UserInterfaceDataControl::ActionFor(2, state));
        EXPECT_EQ(GuiAction::Reset, UserInterfaceDataControl::ActionFor(3, state));
        EXPECT_EQ(state == IDLE_STATE ? GuiAction::Prime : GuiAction::Nothing,
                  UserInterfaceDataControl::ActionFor(4, state));
        EXPECT_EQ(GuiAction::CheckApplication, UserInterfaceDataControl::ActionFor(8, state));
        for (const int other : {0, 5, 6, 7, 9, -1, -2, 16, 2147483647})
        {
            EXPECT_EQ(GuiAction::PrintParts, UserInterfaceDataControl::ActionFor(other, state)) << other;
        }
    }
}

TEST_F(GuiLinkTest, EveryTextReachesTheGuiByteForByteAndResultsOnlyWhileRunning)
{
    LoopbackServer gui;
    GuiEnd end = Connect(gui);
    const auto result = [](double chlorine) {
        auto* message = new MeasurementMessage;
        MeasurementResults results;
        results.SetChlorine(chlorine);
        TimeInfo time;
        time.SetTime(timespec{1700000000, 999999999});
        results.SetTime(time);
        message->SetMeasurementResults(results);
        return message;
    };
    auto* response = new GUIResponseMessage;
    response->SetCode(-2);

    MoveTo(RUNNING_STATE);
    RouteStatus("Executing Mixing Step");
    Route(response);
    Route(result(0.516212));
    EXPECT_EQ("InstrumentStatus~Executing Mixing Step;SoftwareVersion~0.2.1.19`", end.NextText());
    EXPECT_EQ("CMD~-2`", end.NextText());
    EXPECT_EQ("ChlorineValue~0.52;DateValue~@Tuesday November 14,10:13:20 pm\n`", end.NextText());

    for (const SystemState state : {IDLE_STATE, TEST_STATE, SHUTDOWN_STATE})
    {
        MoveTo(state);
        Route(result(0.3));
        RouteStatus("after the result");
        EXPECT_EQ("InstrumentStatus~after the result;SoftwareVersion~0.2.1.19`", end.NextText()) << state;
    }
}

TEST_F(GuiLinkTest, TheGuisCommandsArePassedOnOnlyInTheirStates)
{
    LoopbackServer gui;
    GuiEnd end = Connect(gui);
    const struct
    {
        SystemState state;
        const char* text;
        int command;  // -1: none
    } cases[] = {
        {IDLE_STATE, "1", -1},           {IDLE_STATE, "2", MOVE_TO_RUNNING}, {IDLE_STATE, "4", PRIME_SYSTEM},
        {RUNNING_STATE, "1", MOVE_TO_IDLE}, {RUNNING_STATE, "2", -1},        {RUNNING_STATE, "4", -1},
        {TEST_STATE, "1", MOVE_TO_IDLE}, {TEST_STATE, "2", MOVE_TO_RUNNING}, {TEST_STATE, "4", -1},
        {SHUTDOWN_STATE, "4", -1},       {IDLE_STATE, "0x2", MOVE_TO_RUNNING},
        // Two writes that arrive in one read are one text: only its first code counts.
        {RUNNING_STATE, "1~a2~b", MOVE_TO_IDLE}, {IDLE_STATE, "4~x1", PRIME_SYSTEM},
        {IDLE_STATE, "NULL", -1},
    };
    TempRoot root;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " in state " + std::to_string(c.state));
        MoveTo(c.state);
        const std::vector<int> before = CommandsFromController();
        ASSERT_TRUE(end.Command(c.text));
        // The mark is printed once every text before it was handled.
        StderrCapture out(root / "/stdout", STDOUT_FILENO);
        ASSERT_TRUE(end.Command("5~mark"));
        ASSERT_TRUE(WaitUntil([&] { return out.Text().find("Second Part mark\n") != std::string::npos; }, seconds(10)));
        std::vector<int> sent = CommandsFromController();
        sent.erase(sent.begin(), sent.begin() + static_cast<long>(before.size()));
        EXPECT_EQ(c.command < 0 ? std::vector<int>{} : std::vector<int>{c.command}, sent);
    }
    // The link is still there.
    RouteStatus("still linked");
    EXPECT_EQ("InstrumentStatus~still linked;SoftwareVersion~0.2.1.19`", end.NextText());
}

TEST_F(GuiLinkTest, EightAndOtherCodesPrintTheirLinesAtOnce)
{
    LoopbackServer gui;
    GuiEnd end = Connect(gui);
    TempRoot root;
    StderrCapture out(root / "/stdout", STDOUT_FILENO);
    ASSERT_TRUE(end.Command("8"));
    ASSERT_TRUE(end.Command("7~abc~def"));
    ASSERT_TRUE(end.Command("abc"));
    const std::string expected = "We should check to see if the application is OKAY\n"
                                 "First Part 7\nSecond Part abc\n"
                                 "First Part 0\nSecond Part \n";
    EXPECT_TRUE(WaitUntil([&] { return out.Text() == expected; }, seconds(10))) << out.Text();
}

TEST_F(GuiLinkTest, ResetSendsResetSystemAndTheResetClosesTheLink)
{
    LoopbackServer gui;
    GuiEnd end = Connect(gui);
    ASSERT_TRUE(end.Command("3"));
    // The text goes through the receiver thread first: wait for the command, then fence off any other.
    EXPECT_TRUE(m_system->WaitUntil(
        [&](const std::vector<ProbeController::Record>& records) { return !Commands(records, m_ui).empty(); }));
    EXPECT_EQ(std::vector<int>{RESET_SYSTEM}, CommandsFromController());
    // The thread ends when its handler's false is the last word of a wake-up; the reset's kill ends it in
    // any case, and its Exit closes the link.
    m_ui->Kill();
    EXPECT_TRUE(PeerClosed(end.Connection(), seconds(10)));
}

TEST_F(GuiLinkTest, WithoutAGuiEveryTextIsLoggedAsNotSentAndTheControllerGoesOn)
{
    LogCapture& log = m_log;
    const RefusingPort noGui;
    StartController(noGui.Port());
    RouteStatus("one");
    auto* response = new GUIResponseMessage;
    response->SetCode(-1);
    Route(response);
    EXPECT_TRUE(WaitUntil([&] { return log.Count(kNoGuiText) == 2; }, seconds(10)));
    MoveTo(RUNNING_STATE);
}

TEST_F(GuiLinkTest, AGuiThatClosesMakesLaterWritesFailInTheSocketLayer)
{
    LogCapture& log = m_log;
    LoopbackServer gui;
    GuiEnd end = Connect(gui);
    gui.Close(end.Connection());
    // The first write after the close may still be taken by the socket.
    for (int i = 0; i < 50 && log.Count(kWriteFailedText) == 0; ++i)
    {
        RouteStatus("status " + std::to_string(i));
        WaitUntil([&] { return log.Count(kWriteFailedText) > 0; }, milliseconds(100));
    }
    EXPECT_GE(log.Count(kWriteFailedText), 1);
    EXPECT_EQ(0, log.Count(kNoGuiText));
    MoveTo(RUNNING_STATE);
}

TEST_F(GuiLinkTest, AGuiThatStopsReadingHoldsAWriteForSecondsThenTheLinkEndsAfterTheCutText)
{
    LogCapture& log = m_log;
    // Small buffers on the GUI's side, taken over by the connection it accepts.
    LoopbackServer gui;
    const int small = 4096;
    ASSERT_EQ(0, setsockopt(gui.ListeningDescriptor(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small));
    GuiEnd end = Connect(gui);
    // Twice the most a loopback send buffer grows to (4 MiB). No larger: each copy of the text on its way
    // costs the thread sanitizer a second of processor time, which a loaded machine stretches many times.
    const std::string big(8 << 20, 's');
    RouteStatus(big);
    // Held from the write's start: the text's first bytes reach the GUI.
    pollfd arriving{end.Connection(), POLLIN, 0};
    ASSERT_EQ(1, poll(&arriving, 1, 120000));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return log.Count(kWriteFailedText) == 1; }, seconds(30)));
    const auto held = std::chrono::steady_clock::now() - start;
    std::printf("A GUI that stops reading held the controller %.3f s\n",
                std::chrono::duration<double>(held).count());
    EXPECT_LT(held, seconds(8));
    // Later texts fail at once and never reach the GUI.
    RouteStatus("after the cut");
    EXPECT_TRUE(WaitUntil([&] { return log.Count(kWriteFailedText) == 2; }, seconds(10)));

    // A reset does not wait for the GUI to read what is left.
    const auto resetStart = std::chrono::steady_clock::now();
    m_harness->Shutdown();
    const auto reset = std::chrono::steady_clock::now() - resetStart;
    std::printf("Controller stopped %.3f s after the kill\n", std::chrono::duration<double>(reset).count());
    EXPECT_LT(reset, seconds(3));

    // What the GUI finds when it reads again: part of the text, then the close.
    std::string received;
    char buffer[65536];
    for (;;)
    {
        pollfd ready{end.Connection(), POLLIN, 0};
        ASSERT_EQ(1, poll(&ready, 1, 10000));
        const ssize_t count = recv(end.Connection(), buffer, sizeof buffer, 0);
        if (count <= 0)
        {
            break;
        }
        received.append(buffer, static_cast<size_t>(count));
    }
    EXPECT_LT(received.size(), big.size());
    EXPECT_EQ(0u, ("InstrumentStatus~" + big).find(received)) << "not a prefix of the text";
}

TEST_F(GuiLinkTest, ExitWhileTheGuiKeepsWritingLeavesNoThreadAndNoMessage)
{
    // The fixture's router and probe go with the harness too.
    const int threads = ThreadCountAtRest() - 2;
    {
        LoopbackServer gui;
        GuiEnd end = Connect(gui);
        // A stop while idle does nothing, however the writes run together.
        std::atomic<bool> writing{true};
        std::atomic<int> written{0};
        std::thread writer([&] {
            while (writing && send(end.Connection(), "1~", 2, MSG_NOSIGNAL) == 2)
            {
                ++written;
                std::this_thread::yield();
            }
        });
        // Texts are on their way in when the kill comes.
        EXPECT_TRUE(WaitUntil([&] { return written > 100; }, seconds(10)));
        const auto start = std::chrono::steady_clock::now();
        m_harness->Shutdown();
        EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(5));
        writing = false;
        writer.join();
    }
    m_harness.reset();
    EXPECT_TRUE(ThreadCountComesBackTo(threads)) << ThreadCount() << " threads, " << threads << " before";
}

// A GUI that accepts every connection and never writes.
class SilentGui
{
public:
    SilentGui() : m_thread([this] { Serve(); }) {}
    ~SilentGui()
    {
        m_stop = true;
        m_thread.join();
    }
    int Port() const { return m_server.Port(); }

private:
    void Serve()
    {
        std::vector<int> connections;
        while (!m_stop)
        {
            const int connection = m_server.Accept(milliseconds(20));
            if (connection >= 0)
            {
                connections.push_back(connection);
            }
        }
    }
    LoopbackServer m_server{64};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Without a router: the controller's registration fails, so its thread also ends right after making
// the link, and its Exit meets the receiver wherever it is.
using GuiLinkKillTest = LiveMessageCheck;

TEST_F(GuiLinkKillTest, KillEndsTheLinkPromptlyAtAnyMomentOfItsStart)
{
    SilentGui gui;
    std::mt19937 random(16);
    std::uniform_int_distribution<int> moment(0, 3000);
    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < 150; ++i)
    {
        const int spin = moment(random);
        const bool wholeController = i % 3 == 0;
        std::unique_ptr<ReceiverThreadForGUI> receiver;
        std::unique_ptr<UserInterfaceDataControl> controller;
        if (wholeController)
        {
            controller = std::make_unique<UserInterfaceDataControl>(gui.Port(), milliseconds(0));
        }
        else
        {
            receiver = std::make_unique<ReceiverThreadForGUI>(gui.Port());
        }
        for (volatile int n = 0; n < spin * 100; ++n)
        {
        }
        const auto start = std::chrono::steady_clock::now();
        if (wholeController)
        {
            controller->Kill();
            EXPECT_TRUE(controller->Join());
        }
        else
        {
            receiver->Kill();
            EXPECT_TRUE(receiver->Join());
        }
        const auto took = std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took);
        EXPECT_LT(took, seconds(2)) << "round " << i;
    }
    std::printf("Slowest join after a kill: %.3f ms\n", std::chrono::duration<double, std::milli>(slowest).count());
}
}  // namespace
