/*
 * Drives TestInterface end to end: a test writes request frames on a loopback connection, reads
 * the replies there, and checks at two probes what went through the router. BringUp builds the
 * configuration, router, probes and interface in that order, and EnterTestState then has the
 * interface connect; Send and Ask need both. Commands and their times are read from m_system's
 * records, hardware requests from what m_engine kept, and the tests send the engine's answers
 * themselves. Silence is often shown by asking 840 afterwards and finding its answer next on the
 * link.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Frameworks/Messaging/AdcStatusMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/TestCommandMessage.h"
#include "Frameworks/Messaging/TestDigitalInputPinsMessage.h"
#include "Frameworks/Messaging/TestDigitalOutputPinsMessage.h"
#include "Frameworks/Messaging/TestPWMMessage.h"
#include "System/Probes.h"
#include "System/TestInterface/LinkFixture.h"
#include "System/TestInterface/TestInterface.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/RouterHarness.h"

namespace
{
using std::chrono::milliseconds;
using std::chrono::seconds;

const char* const kInvalid = "TestInterface::ProcessTestCommand Invalid Test Command Value";

Request Code(uint16_t code)
{
    Request request;
    request.code = code;
    return request;
}

// Flag 1 marks the content as data to write: 13007 sent this way reaches the engine as a request
// that is not read-only, while Code(13007) reaches it as read-only.
Request Data(uint16_t code, const std::string& content)
{
    Request request = Code(code);
    request.flags = 1;
    request.content = content;
    return request;
}

// The period is whole seconds plus ten-thousandths of a second, so a fraction of 2500 is 0.25 s
// and 6000 is 600 ms. The count of samples or results travels in the length field.
Request Period(uint16_t code, uint16_t whole, uint16_t fraction, uint32_t count = 0)
{
    Request request = Code(code);
    request.periodSeconds = whole;
    request.periodFraction = fraction;
    request.length = count;
    return request;
}

// Drops the 8 bytes that stand before the data, so 44 bytes of content give a body of 36. Content
// shorter than 8 is returned whole, since begin() + 8 would lie past its end. The reply to a timed
// measurement has no such 8 bytes, and its test reads Content() directly.
std::vector<uint8_t> Body(const Response& response)
{
    const std::vector<uint8_t> content = response.Content();
    return content.size() < 8 ? content : std::vector<uint8_t>(content.begin() + 8, content.end());
}

std::vector<uint8_t> TextBody(const std::string& text)
{
    std::vector<uint8_t> body(text.begin(), text.end());
    body.push_back(0);
    return body;
}

// TestInterface with the real router, a probe as the engine (it keeps every request) and a probe as
// SystemControl (it sees every command); a loopback server stands for the test server.
class TestInterfaceTest : public LiveMessageCheck
{
protected:
    void TearDown() override
    {
        // The controllers go while the configuration they were started with is still in place; the
        // base class takes its turn last.
        m_harness.reset();
        m_configuration.reset();
        LiveMessageCheck::TearDown();
    }

    void BringUp(Overrides link = {}, const Overrides& general = {})
    {
        m_port = std::to_string(m_server.Port());
        link.emplace("TestServerPortNumber", m_port.c_str());
        // Destroys the old configuration before the new one is built; the assignment alone would
        // build the new one first.
        m_configuration.reset();
        m_configuration = std::make_unique<LinkConfiguration>(link, general);
        m_harness = std::make_unique<RouterHarness>();
        m_system = &m_harness->AddProbe("SystemControl");
        m_harness->RegisterForAllCommands(*m_system);
        ProbeController::Options engine;
        // The tests answer with these same types, so an answer sent in the engine's name comes
        // back to the engine and is kept: a request and its answer together add two to KeptCount.
        engine.dataTypes = {ADC_STATUS_MESSAGE, TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE,
                            TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE, TEST_PWM_DATA_MESSAGE};
        m_engine = &m_harness->Adopt(new KeepingProbe("MeasurementEngine", engine));
        ASSERT_TRUE(m_engine->WaitUntilRegistered());
        // Registered so that the engine's answers can be sent in its name.
        m_harness->RegisterForAllCommands(*m_engine);
        m_interface = &m_harness->Adopt(new TestInterface);
        m_harness->RegisterForAllCommands(*m_interface);
    }

    void EnterTestState()
    {
        m_testAsked = std::chrono::steady_clock::now();
        m_system->SendCommand(MOVE_TO_TEST);
        m_link = m_server.Accept();
        ASSERT_GE(m_link, 0);
    }

    void Send(const Request& request) { ASSERT_TRUE(WriteAll(m_link, FrameBytes(request))); }

    Response Ask(const Request& request)
    {
        Send(request);
        Response response;
        EXPECT_TRUE(ReadResponse(m_link, response)) << "no answer to " << request.code;
        return response;
    }

    // The next thing on the link is the answer to 840: nothing came before it.
    void ExpectOnlyTheStateNext(const char* state = "TEST_STATE")
    {
        const Response response = Ask(Code(840));
        EXPECT_EQ(840, response.Code());
        EXPECT_EQ(state, response.Text());
    }

    // How often TestInterface has sent the command through the router.
    size_t Sent(CommandType command) const { return SentIn(m_system->Messages(), command); }
    size_t SentIn(const std::vector<ProbeController::Record>& records, CommandType command) const
    {
        size_t n = 0;
        for (const auto& record : records)
        {
            // The source check leaves out what the probe sends itself, so EnterTestState's
            // MOVE_TO_TEST does not count as the interface's.
            n += (record.isCommand && record.code == command && record.source == m_interface) ? 1 : 0;
        }
        return n;
    }
    bool WaitUntilSent(CommandType command, size_t count = 1, milliseconds bound = seconds(10))
    {
        return m_system->WaitUntil(
            [&](const std::vector<ProbeController::Record>& records) { return SentIn(records, command) >= count; }, bound);
    }
    // The times are when the probe handled the commands, slightly after they were sent. Call
    // WaitUntilSent before indexing: the vector holds just what has arrived so far.
    std::vector<ProbeController::Clock::time_point> WhenSent(CommandType command) const
    {
        std::vector<ProbeController::Clock::time_point> times;
        for (const auto& record : m_system->Messages())
        {
            if (record.isCommand && record.code == command && record.source == m_interface)
            {
                times.push_back(record.handled);
            }
        }
        return times;
    }

    // The request the engine received last, once it has received count messages of any kind.
    template <typename Message>
    std::unique_ptr<Message> EngineRequest(size_t count)
    {
        EXPECT_TRUE(WaitUntil([&] { return m_engine->KeptCount() >= count; }, seconds(10)));
        // The count includes the answers kept in between: with one exchange done, the next request
        // is message 3 and is read at index 2.
        auto message = m_engine->Kept<Message>(count - 1);
        EXPECT_NE(nullptr, message);
        if (message != nullptr)
        {
            EXPECT_EQ(REQUEST_DIRECTION, message->GetDirection());
        }
        return message;
    }

    static void Answer(DataMessage* response)
    {
        response->SetDirection(RESPONSE_DIRECTION);
        ASSERT_TRUE(MessageController::SendMessage(response, Controller::MeasurementEngine));
    }

    // Each character becomes one byte with no terminator, so "01" gives 0x30, 0x31. No pin is set,
    // so only its order can tie an answer to its request.
    static void AnswerPins(const std::string& values)
    {
        auto* response = new TestDigitalInputPinsMessage;
        response->SetPinValues(std::vector<uint8_t>(values.begin(), values.end()));
        Answer(response);
    }

    // Hands TestInterface a message without a frame on the connection, which lets a test choose
    // the link number the message claims.
    void PostStraight(std::unique_ptr<TestCommandMessage> message)
    {
        message->AddressStraightTo(Controller::TestInterface);
        ASSERT_TRUE(MessageBase::SendOrDelete(std::move(message)));
    }

    LoopbackServer m_server;
    std::string m_port;
    std::unique_ptr<LinkConfiguration> m_configuration;
    std::unique_ptr<RouterHarness> m_harness;
    ProbeController* m_system = nullptr;
    KeepingProbe* m_engine = nullptr;
    TestInterface* m_interface = nullptr;
    int m_link = -1;
    // Before the test state was asked for, and so before its receiver started.
    std::chrono::steady_clock::time_point m_testAsked;
};

TEST_F(TestInterfaceTest, AnswersTheCommandsItAnswersItselfUnderTheRequestsHeader)
{
    BringUp();
    EnterTestState();
    Request raw = Code(30300);
    // With this flag the same code returns six raw bytes instead of the text, which takes 17
    // characters and a zero.
    raw.flags = 0x0004;
    const std::vector<uint8_t> pattern = {0x78, 0x56, 0x34, 0x12, 0x66, 0x55, 0x44, 0x33, 0x88, 0x77, 0x99, 0x11};
    const struct
    {
        Request request;
        std::vector<uint8_t> body;
    } cases[] = {
        {Code(840), TextBody("TEST_STATE")},
        {Code(30100), TextBody("Dev-9")},
        {Code(30200), TextBody("SN-77")},
        {raw, std::vector<uint8_t>(6, 0)},
        {Code(30300), TextBody("00:00:00:00:00:00")},
        {Code(44100), pattern},
        {Code(800), {}},
        {Data(30200, "SN-NEW"), TextBody("SN-NEW")},
        {Code(30200), TextBody("SN-NEW")},
    };
    // The order of the cases matters: 30200 is read as SN-77, then written, then read again to
    // show that the new value stays.
    for (const auto& c : cases)
    {
        const Response response = Ask(c.request);
        EXPECT_EQ(c.request.code, response.Code());
        if (c.request.code == 44100)
        {
            // Three samples, each its own stamp and its value: 36 bytes.
            const std::vector<uint8_t> body = Body(response);
            ASSERT_EQ(36U, body.size());
            std::vector<uint8_t> values;
            for (size_t sample = 0; sample < 3; ++sample)
            {
                // A sample is 8 bytes of stamp and 4 of value, so the values start at 8, 20 and
                // 32. The stamps are not compared.
                values.insert(values.end(), body.begin() + 12 * sample + 8, body.begin() + 12 * sample + 12);
            }
            EXPECT_EQ(c.body, values);
        }
        else
        {
            EXPECT_EQ(c.body, Body(response)) << c.request.code;
        }
        if (c.request.code == 800)
        {
            // There is no content, yet the length is 4, because the CRC is counted in it.
            EXPECT_EQ(4U, response.Length());
        }
    }
    EXPECT_EQ(0U, m_engine->KeptCount());
}

TEST_F(TestInterfaceTest, CommandsWithoutAnActionGetNoAnswerAndUnknownOnesTheInvalidText)
{
    BringUp();
    EnterTestState();
    LogCapture log;
    // The two lists meet at the edges of the ranges: 999 is quiet and 1000 invalid, 40199 quiet
    // and 40200 invalid, 42099 invalid and 42100 quiet, 56499 quiet and 56500 invalid.
    const uint16_t quiet[] = {0, 900, 999, 11000, 11063, 20100, 21100, 22899, 30400, 30699, 40100, 40199, 42100,
                              46100, 50200, 56499, 62000, 62999};
    const uint16_t invalid[] = {1000, 9999, 10256, 40200, 42099, 56500, 63000, 65535};
    for (uint16_t code : quiet)
    {
        Send(Code(code));
        // An answer to the code itself would be read here in place of the one to 840. The reply
        // also shows that the code was handled before the log is counted below.
        ExpectOnlyTheStateNext();
    }
    EXPECT_EQ(0, log.Count(kInvalid));
    for (uint16_t code : invalid)
    {
        Send(Code(code));
        ExpectOnlyTheStateNext();
    }
    EXPECT_EQ(static_cast<int>(sizeof invalid / sizeof invalid[0]), log.Count(kInvalid));
    EXPECT_EQ(0U, m_engine->KeptCount());
    for (int command = 0; command < kCommandCount; ++command)
    {
        EXPECT_EQ(0U, Sent(static_cast<CommandType>(command))) << GetCommandName(command);
    }
}

TEST_F(TestInterfaceTest, HardwareCommandsBecomeRequestsAndEachAnswerGoesBackUnderItsOwnRequest)
{
    BringUp();
    EnterTestState();
    // Number of messages the engine should have kept so far, requests and returned answers alike.
    // EngineRequest finds the newest request by it, so it has to be raised for each request sent
    // and each answer given.
    size_t kept = 0;

    Request analog = Period(10070, 0, 2500, 300);
    Send(analog);
    kept += 1;
    const auto adc = EngineRequest<AdcStatusMessage>(kept);
    ASSERT_NE(nullptr, adc);
    // The channel is the whole code, while the pin and PWM requests below carry just an offset.
    // The count of 300 is cut to 255, and the fraction of 2500 becomes 250000000 ns.
    EXPECT_EQ(10070, adc->GetAdcStatusInfo().GetChannel());
    EXPECT_EQ(255U, adc->GetAdcStatusInfo().GetSampleCount());
    EXPECT_EQ(0, adc->GetAdcStatusInfo().GetInterval().GetSeconds());
    EXPECT_EQ(250000000, adc->GetAdcStatusInfo().GetInterval().GetNanoseconds());
    auto* samples = new AdcStatusMessage;
    samples->GetAdcStatusInfo().AddSample(1, 2, 3);
    Answer(samples);
    kept += 1;
    Response response;
    ASSERT_TRUE(ReadResponse(m_link, response));
    EXPECT_EQ(10070, response.Code());
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}), Body(response));

    const struct
    {
        Request request;
        int type;
        uint16_t pinOrIndex;
        bool readOnly;
        const char* value;
        const char* answer;
    } cases[] = {
        {Code(13007), TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE, 7, true, "", "Write flag is not set!"},
        {Data(13007, "1"), TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE, 7, false, "1", "1"},
        {Data(13302, "25"), TEST_PWM_DATA_MESSAGE, 2, true, "25", "25"},
        {Code(13300), TEST_PWM_DATA_MESSAGE, 0, true, "", ""},
    };
    // Code 13007 means pin 7 and 13302 means index 2. The answers are made up here and need not
    // follow from the requests, as the interface has only to pass their text on under the code
    // that was asked.
    for (const auto& c : cases)
    {
        Send(c.request);
        kept += 1;
        if (c.type == TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE)
        {
            const auto request = EngineRequest<TestDigitalOutputPinsMessage>(kept);
            ASSERT_NE(nullptr, request);
            EXPECT_EQ(c.pinOrIndex, request->GetPin());
            EXPECT_EQ(c.readOnly, request->IsReadOnly());
            EXPECT_EQ(c.value, request->GetValueText());
            auto* answer = new TestDigitalOutputPinsMessage;
            answer->SetValueText(c.answer);
            Answer(answer);
        }
        else
        {
            const auto request = EngineRequest<TestPWMMessage>(kept);
            ASSERT_NE(nullptr, request);
            EXPECT_EQ(c.pinOrIndex, request->GetPwmIndex());
            EXPECT_EQ(c.value, request->GetValueText());
            auto* answer = new TestPWMMessage;
            answer->SetValueText(c.answer);
            Answer(answer);
        }
        kept += 1;
        ASSERT_TRUE(ReadResponse(m_link, response));
        EXPECT_EQ(c.request.code, response.Code());
        EXPECT_EQ(TextBody(c.answer), Body(response));
    }

    // Two requests of one type, and a command answered at once between them and their answers: each
    // answer has its own request's header and only its own item.
    Send(Code(12001));
    Send(Code(12002));
    ExpectOnlyTheStateNext();
    // After the ADC exchange and the four cases kept is 10, so these requests are messages 11 and
    // 12.
    kept += 2;
    EXPECT_EQ(1, EngineRequest<TestDigitalInputPinsMessage>(kept - 1)->GetPin());
    EXPECT_EQ(2, EngineRequest<TestDigitalInputPinsMessage>(kept)->GetPin());
    // The first answer belongs to the older request, 12001, and the second to 12002. Their
    // different lengths would show a swap, or an item of one reply left over in the other.
    AnswerPins("0");
    AnswerPins("01");
    for (const auto& expected : {std::make_pair(12001, std::vector<uint8_t>{'0'}),
                                 std::make_pair(12002, std::vector<uint8_t>{'0', '1'})})
    {
        ASSERT_TRUE(ReadResponse(m_link, response));
        EXPECT_EQ(expected.first, response.Code());
        EXPECT_EQ(expected.second, Body(response));
    }
}

TEST_F(TestInterfaceTest, AnAnswerWhoseLinkHasGoneIsNotSentOnTheNextOne)
{
    BringUp();
    EnterTestState();
    Send(Code(12003));
    // The request must be with the engine before the link is closed; otherwise the link could go
    // before the frame was read, and no answer would be outstanding.
    ASSERT_NE(nullptr, EngineRequest<TestDigitalInputPinsMessage>(1));
    m_server.Close(m_link);
    m_link = m_server.Accept();
    ASSERT_GE(m_link, 0);
    AnswerPins("1");
    // The second message kept is the answer coming back to the engine. Without this wait the check
    // below could pass just because the answer had not gone through the router yet.
    ASSERT_TRUE(WaitUntil([&] { return m_engine->KeptCount() == 2; }, seconds(10)));
    ExpectOnlyTheStateNext();
}

TEST_F(TestInterfaceTest, AStoppedReceiversFramesAndNoticeAreIgnored)
{
    BringUp();
    EnterTestState();
    // A valid 840 under link number 0, which is not that of the running receiver: taken as
    // current, it would be answered with TEST_STATE.
    auto frame = std::make_unique<TestCommandMessage>();
    auto header = std::make_unique<CommunicationsCommand>();
    header->SetCommandCode(840);
    frame->SetCommunicationsCommand(std::move(header));
    frame->SetLink(0);
    PostStraight(std::move(frame));
    // A message with no command in it is a receiver's notice that it has ended. Heeded here, it
    // would call for replacing a link that still works.
    auto notice = std::make_unique<TestCommandMessage>();
    notice->SetLink(0);
    PostStraight(std::move(notice));
    // Silence has to be waited for here: a wrong answer to the posted 840 would look just like the
    // answer to the next one.
    EXPECT_TRUE(NothingArrives(m_link, milliseconds(300)));
    ExpectOnlyTheStateNext();
}

TEST_F(TestInterfaceTest, ASystemCommandWithAPeriodKeepsTheLinkAndReturnsToTheTestState)
{
    BringUp();
    EnterTestState();
    const auto asked = std::chrono::steady_clock::now();
    // The answer names the state to come, and after the 600 ms of the period the interface sends
    // MOVE_TO_TEST itself. The period cannot begin before asked was taken, so the lower bound
    // below holds.
    const Response response = Ask(Period(820, 0, 6000));
    EXPECT_EQ("IDLE_STATE", response.Text());
    ASSERT_TRUE(WaitUntilSent(MOVE_TO_IDLE));
    ASSERT_TRUE(WaitUntil([&] { return m_interface->GetState() == IDLE_STATE; }, seconds(10)));
    // Outside the test state a command is dropped for good.
    Send(Code(840));
    ASSERT_TRUE(WaitUntilSent(MOVE_TO_TEST));
    EXPECT_GE(WhenSent(MOVE_TO_TEST)[0] - asked, milliseconds(600));
    ASSERT_TRUE(WaitUntil([&] { return m_interface->GetState() == TEST_STATE; }, seconds(10)));
    ExpectOnlyTheStateNext();
    EXPECT_EQ(-1, m_server.Accept(milliseconds(0)));
}

TEST_F(TestInterfaceTest, ASystemCommandWithoutAPeriodClosesTheLinkForGood)
{
    const struct
    {
        Request request;
        const char* state;
        CommandType command;
    } cases[] = {
        {Code(820), "IDLE_STATE", MOVE_TO_IDLE},
        {Code(830), "RUNNING_STATE", MOVE_TO_RUNNING},
        {Period(810, 1, 0), "RUNNING_STATE", MOVE_TO_RUNNING},
        {Code(850), "SHUTDOWN_STATE", MOVE_TO_SHUTDOWN},
        {Code(860), "RESETTING_SYSTEM_STATE", RESET_SYSTEM},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        BringUp();
        EnterTestState();
        const Response response = Ask(c.request);
        EXPECT_EQ(c.request.code, response.Code());
        EXPECT_EQ(c.state, response.Text());
        ASSERT_TRUE(WaitUntilSent(c.command));
        EXPECT_TRUE(PeerClosed(m_link, seconds(10)));
        // This is longer than the second that has to pass between two receivers, and than the
        // period sent with 810, which closes the link in spite of having one.
        EXPECT_EQ(-1, m_server.Accept(milliseconds(1200)));
        EXPECT_EQ(0U, Sent(MOVE_TO_TEST));
        m_server.Close(m_link);
        // The next BringUp replaces the configuration first, so the old controllers have to be
        // gone by then.
        m_harness.reset();
    }
}

TEST_F(TestInterfaceTest, ALinkThatDropsIsReplacedInTheTestStateAtMostOnceASecond)
{
    BringUp();
    EnterTestState();
    m_server.Close(m_link);
    m_link = m_server.Accept();
    ASSERT_GE(m_link, 0);
    // The replacement starts a second after the first receiver started, which the request preceded.
    const auto replaced = std::chrono::steady_clock::now() - m_testAsked;
    EXPECT_GE(std::chrono::duration_cast<milliseconds>(replaced).count(), 1000) << "ms from the request";
    ExpectOnlyTheStateNext();

    // Dropped outside the test state, it is replaced on the return.
    ASSERT_EQ("IDLE_STATE", Ask(Period(820, 1, 0)).Text());
    // Without this wait the drop could still fall in the test state and be replaced there, before
    // the return.
    ASSERT_TRUE(WaitUntil([&] { return m_interface->GetState() == IDLE_STATE; }, seconds(10)));
    m_server.Close(m_link);
    ASSERT_TRUE(WaitUntilSent(MOVE_TO_TEST));
    m_link = m_server.Accept();
    ASSERT_GE(m_link, 0);
    ExpectOnlyTheStateNext();
}

TEST_F(TestInterfaceTest, AServerThatCannotBeReachedIsTriedAgainAtMostOnceASecond)
{
    LogCapture log;
    BringUp({{"ConnectionRetryCount", "0"}});
    // Without attempts each receiver ends at once; the fourth cannot have started before 3 s.
    const auto asked = std::chrono::steady_clock::now();
    m_system->SendCommand(MOVE_TO_TEST);
    // The four starts are at 0, 1, 2 and 3 s at the earliest. EnterTestState cannot be used here,
    // because it waits for a connection that does not come.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("ReceiverThread::Exit() Ethernet Receiver Thread Exiting") >= 4; },
                          seconds(20)));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, seconds(3));
}

TEST_F(TestInterfaceTest, KillClosesTheLinkAtOnceAndForGood)
{
    BringUp();
    EnterTestState();
    ExpectOnlyTheStateNext();
    // From another thread, as a reset does, while the receiver waits for the next frame.
    const auto start = std::chrono::steady_clock::now();
    m_interface->Kill();
    const auto latency = std::chrono::steady_clock::now() - start;
    std::printf("TestInterface::Kill latency, receiver in a blocked receive: %.3f ms\n",
                std::chrono::duration<double, std::milli>(latency).count());
    EXPECT_LT(latency, seconds(1));
    EXPECT_TRUE(PeerClosed(m_link, seconds(10)));
    // The ended receiver's notice starts no other.
    EXPECT_EQ(-1, m_server.Accept(milliseconds(1500)));
}

TEST_F(TestInterfaceTest, CommandsOutsideTheTestStateAreDroppedWhileTheLinkStays)
{
    BringUp();
    EnterTestState();
    // Not a command of the test server: the link stays.
    m_system->SendCommand(MOVE_TO_RUNNING);
    // The state must have changed before 840 is sent, or the command would rightly be answered.
    ASSERT_TRUE(WaitUntil([&] { return m_interface->GetState() == RUNNING_STATE; }, seconds(10)));
    Send(Code(840));
    EXPECT_TRUE(NothingArrives(m_link, milliseconds(300)));
    m_system->SendCommand(MOVE_TO_TEST);
    ASSERT_TRUE(WaitUntil([&] { return m_interface->GetState() == TEST_STATE; }, seconds(10)));
    ExpectOnlyTheStateNext();
    EXPECT_EQ(-1, m_server.Accept(milliseconds(0)));
}

TEST_F(TestInterfaceTest, ATimedMeasurementAnswersOnceWithEveryResultItAskedFor)
{
    BringUp();
    EnterTestState();
    LogCapture log;
    // 2^20 results of 16 bytes, and the CRC: a reply longer than the header's 24 bits can state.
    Send(Period(62100, 0, 0, 1U << 20));
    ExpectOnlyTheStateNext();
    EXPECT_EQ(1, log.Count("TestInterface::StartTimedMeasurement  A reply of 1048576 measurements is longer than a "
                           "header can state: refused"));
    EXPECT_EQ(0U, Sent(COLLECT_MEASUREMENT));
    Send(Period(62100, 0, 0, 2));
    ASSERT_TRUE(WaitUntilSent(COLLECT_MEASUREMENT, 1));
    std::vector<MeasurementResults> results(2);
    for (size_t i = 0; i < results.size(); ++i)
    {
        // The first collection was awaited above; a later result is sent only after its own
        // collection was asked for.
        if (i > 0)
        {
            ASSERT_TRUE(WaitUntilSent(COLLECT_MEASUREMENT, i + 1));
        }
        TimeInfo time;
        time.SetTime(timespec{1700000000 + static_cast<time_t>(i), 1000 + static_cast<long>(i)});
        results[i].SetTime(time);
        results[i].SetChlorine(0.25 + static_cast<double>(i));
        auto* message = new MeasurementMessage;
        message->SetMeasurementResults(results[i]);
        ASSERT_TRUE(MessageController::SendMessage(message, Controller::MeasurementEngine));
    }
    Response response;
    ASSERT_TRUE(ReadResponse(m_link, response));
    EXPECT_EQ(62100, response.Code());
    const std::vector<uint8_t> content = response.Content();
    // Two results of 16 bytes: seconds and nanoseconds in 4 bytes each, then chlorine as an 8-byte
    // double. They are copied out with memcpy, as a byte buffer must not be read through pointers
    // to other types.
    ASSERT_EQ(32U, content.size());
    for (size_t i = 0; i < results.size(); ++i)
    {
        uint32_t words[4];
        std::memcpy(words, content.data() + 16 * i, sizeof words);
        EXPECT_EQ(static_cast<uint32_t>(results[i].GetTime().GetSeconds()), words[0]);
        EXPECT_EQ(static_cast<uint32_t>(results[i].GetTime().GetNanoseconds()), words[1]);
        double chlorine = 0;
        std::memcpy(&chlorine, content.data() + 16 * i + 8, sizeof chlorine);
        EXPECT_EQ(results[i].GetChlorine(), chlorine);
    }
    // A period of 0 still repeats no faster than once a second.
    const auto times = WhenSent(COLLECT_MEASUREMENT);
    // The times are taken at the probe, so a late handling of the first command shortens the
    // measured gap; 950 ms leaves room for that.
    EXPECT_GE(times[1] - times[0], milliseconds(950));
}

TEST_F(TestInterfaceTest, ACancelledRepetitionNeverFiresAlsoWhenANewOneStartsWithinItsPeriod)
{
    BringUp();
    EnterTestState();
    Send(Period(62100, 1, 0, 5));
    ASSERT_TRUE(WaitUntilSent(COLLECT_MEASUREMENT, 1));
    const Response cancelled = Ask(Code(800));
    EXPECT_EQ(800, cancelled.Code());
    EXPECT_EQ(4U, cancelled.Length());
    const auto restarted = std::chrono::steady_clock::now();
    Send(Period(62100, 3, 0, 2));
    ASSERT_TRUE(WaitUntilSent(COLLECT_MEASUREMENT, 2));
    ASSERT_TRUE(WaitUntilSent(COLLECT_MEASUREMENT, 3, seconds(10)));
    // Index 2 is the new repetition's second sending, due 3 s after its first. A leftover of the
    // cancelled one, with its period of 1 s, would take that place too early.
    EXPECT_GE(WhenSent(COLLECT_MEASUREMENT)[2] - restarted, milliseconds(3000));
}

TEST_F(TestInterfaceTest, StartInTestModeEntersTheTestStateOnTheFirstRunOnly)
{
    BringUp({{"StartInTestMode", "true"}});
    // EnterTestState is not used, because here MOVE_TO_TEST has to come from the interface itself,
    // in response to the first run.
    m_system->SendCommand(MOVE_TO_RUNNING);
    ASSERT_TRUE(WaitUntilSent(MOVE_TO_TEST));
    m_link = m_server.Accept();
    ASSERT_GE(m_link, 0);
    ExpectOnlyTheStateNext();
    m_system->SendCommand(MOVE_TO_RUNNING);
    ASSERT_TRUE(WaitUntil([&] { return m_interface->GetState() == RUNNING_STATE; }, seconds(10)));
    // The further move gives a second MOVE_TO_TEST time to be recorded before the count is read.
    m_system->SendCommand(MOVE_TO_IDLE);
    ASSERT_TRUE(WaitUntil([&] { return m_interface->GetState() == IDLE_STATE; }, seconds(10)));
    EXPECT_EQ(1U, Sent(MOVE_TO_TEST));
}

TEST_F(TestInterfaceTest, WithoutItsKeysTheIdentityAndTheLinkTakeTheirDefaults)
{
    // The capture starts before BringUp, so a complaint about an absent key made during start-up
    // is counted too. A null override stands for a key that is not there.
    LogCapture log;
    BringUp({{"StartInTestMode", nullptr}}, {{"SerialNumber", nullptr}, {"DeviceID", nullptr}});
    EnterTestState();
    EXPECT_EQ("InvalidDevice", Ask(Code(30100)).Text());
    EXPECT_EQ("InvalidSerialNumber", Ask(Code(30200)).Text());
    EXPECT_EQ(0, log.CountContaining("configuration item"));
}
}  // namespace
