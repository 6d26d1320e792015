#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Drivers/ADC24BitDriver.h"
#include "Frameworks/Messaging/AdcStatusMessage.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/TestDigitalInputPinsMessage.h"
#include "Frameworks/Messaging/TestDigitalOutputPinsMessage.h"
#include "Frameworks/Messaging/TestPWMMessage.h"
#include "System/MeasurementEngine/MeasurementEngine.h"
#include "System/Probes.h"
#include "support/LogCapture.h"
#include "support/RouterHarness.h"
#include "MeasurementFixture.h"
#include "MeasurementProbe.h"

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Stands in for the test interface: records the engine's answers to the hardware requests.
class TestInterfaceProbe : public ProbeController
{
public:
    struct Answer
    {
        int type;
        std::string text;              // pin values or value text
        std::vector<int> samples;      // ADC sample values
    };

    TestInterfaceProbe()
        : ProbeController("TestInterface",
                          Options{{},
                                  {ADC_STATUS_MESSAGE, TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE,
                                   TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE, TEST_PWM_DATA_MESSAGE},
                                  -1,
                                  false})
    {
        Start();
    }

    std::vector<Answer> Answers()
    {
        std::lock_guard<std::mutex> lock(m_answerLock);
        return m_answers;
    }

    bool WaitForAnswers(size_t count, std::chrono::milliseconds bound)
    {
        return WaitUntil(
            [&](const std::vector<Record>& records) {
                size_t seen = 0;
                for (const Record& record : records)
                {
                    seen += record.direction == RESPONSE_DIRECTION ? 1 : 0;
                }
                return seen >= count;
            },
            bound);
    }

protected:
    bool ProcessDataMessage(DataMessage* message) override
    {
        if (message != nullptr && message->GetDirection() == RESPONSE_DIRECTION)
        {
            Answer answer{message->GetDataType(), {}, {}};
            if (auto* input = dynamic_cast<TestDigitalInputPinsMessage*>(message))
            {
                for (uint8_t value : input->GetPinValues())
                {
                    answer.text += static_cast<char>(value);
                }
            }
            else if (auto* output = dynamic_cast<TestDigitalOutputPinsMessage*>(message))
            {
                answer.text = output->GetValueText();
            }
            else if (auto* pwm = dynamic_cast<TestPWMMessage*>(message))
            {
                answer.text = pwm->GetValueText();
            }
            else if (auto* adc = dynamic_cast<AdcStatusMessage*>(message))
            {
                for (const AdcSample& sample : adc->GetAdcStatusInfo().GetSamples())
                {
                    answer.samples.push_back(sample.value);
                }
            }
            std::lock_guard<std::mutex> lock(m_answerLock);
            m_answers.push_back(answer);
        }
        return ProbeController::ProcessDataMessage(message);
    }

private:
    std::mutex m_answerLock;
    std::vector<Answer> m_answers;
};

// The engine with the real router, a receiver of what the cycle sends, SystemControl's place as the sender
// of the commands, and the test interface's.
class Engine : public SimulatedBoard
{
protected:
    void SetUp() override
    {
        SimulatedBoard::SetUp();
        ASSERT_TRUE(LoadConfiguration());
        Build();
    }

    // The router, the probes and a new engine.
    void Build()
    {
        m_harness.reset(new RouterHarness());
        m_probe = &m_harness->Adopt(new MeasurementProbe());
        ASSERT_TRUE(m_probe->WaitUntilRegistered());
        m_testInterface = &m_harness->Adopt(new TestInterfaceProbe());
        ASSERT_TRUE(m_testInterface->WaitUntilRegistered());
        m_harness->RegisterForAllCommands(*m_testInterface);
        m_harness->RegisterForAllCommands(m_harness->AddProbe("SystemControl"));
        m_engine = &m_harness->Adopt(new MeasurementEngine());
        m_harness->RegisterForAllCommands(*m_engine);
    }

    void TearDown() override
    {
        m_harness.reset();
        ADC24BitDriver::ReleaseDevice();
        SimulatedBoard::TearDown();
    }

    static void Send(CommandType command)
    {
        auto* message = new CommandMessage();
        message->SetCommand(command);
        MessageController::SendMessage(message, Controller::SystemControl);
    }

    bool WaitForState(SystemState state, milliseconds bound = seconds(30))
    {
        return WaitUntil([&] { return m_engine->GetState() == state; }, bound);
    }

    bool WaitForGui(size_t count, Clock::duration bound)
    {
        return m_probe->WaitForType(GUI_RESPONSE_DATA_MESSAGE, count,
                                    std::chrono::duration_cast<milliseconds>(bound));
    }

    std::unique_ptr<RouterHarness> m_harness;
    MeasurementProbe* m_probe = nullptr;
    TestInterfaceProbe* m_testInterface = nullptr;
    MeasurementEngine* m_engine = nullptr;
};

using GuiList = std::vector<std::pair<int, std::string>>;

TEST_F(Engine, StateCommandsAnswerTheGuiAndTheTestStateMeasuresOnRequest)
{
    LogCapture log;
    Send(MOVE_TO_RUNNING);
    Send(MOVE_TO_RUNNING);
    Send(MOVE_TO_TEST);
    ASSERT_TRUE(WaitForState(TEST_STATE));
    // The answer travels through the router: it may reach the probe after the engine changed state.
    ASSERT_TRUE(WaitForGui(1, seconds(10)));
    EXPECT_EQ((GuiList{{-2, "Entered RUNNING STATE"}}), m_probe->GuiResponses());

    // The test server's timed measurement asks in the test state.
    Send(COLLECT_MEASUREMENT);
    ASSERT_TRUE(m_probe->WaitForResults(1, seconds(60)));
    EXPECT_EQ(1, m_probe->Results()[0].GetIndex());
    ASSERT_TRUE(m_probe->WaitForStatus(
        "End of Measurement Cycle: LED DutyCycle = 49.975000%% and LED Adjust Time = 300ms", seconds(10)));
    // The cycle thread sends its result just before it ends; until then idle would stop it, without the pause.
    ASSERT_TRUE(::WaitUntil([this] { return !m_engine->GetMeasurementControl().IsRunning(); }, seconds(5)));

    // Priming is ignored in the test state; idle primes, since the GUI asks for it only there. Idle without a
    // cycle answers after its pause.
    const double angle = Instrument().PumpAngle();
    Send(PRIME_SYSTEM);
    const Clock::time_point idleSent = Clock::now();
    Send(MOVE_TO_IDLE);
    ASSERT_TRUE(WaitForGui(2, seconds(30)));
    EXPECT_GE(Clock::now() - idleSent, seconds(10));
    EXPECT_EQ((GuiList{{-2, "Entered RUNNING STATE"}, {-1, "Entered IDLE STATE"}}), m_probe->GuiResponses());
    EXPECT_DOUBLE_EQ(angle, Instrument().PumpAngle());

    Send(PRIME_SYSTEM);
    Send(MOVE_TO_IDLE);  // already idle: nothing, no pause
    Send(MOVE_TO_SHUTDOWN);
    ASSERT_TRUE(WaitForState(SHUTDOWN_STATE));
    EXPECT_GE(Instrument().PumpAngle(), angle + 720.0);
    EXPECT_EQ(2U, m_probe->GuiResponses().size());
    EXPECT_EQ(0, log.CountContaining("Unable to perform priming operations"));
    EXPECT_EQ(0, log.CountContaining("Unable to start measurement control"));
    EXPECT_TRUE(Exported().empty());
}

TEST_F(Engine, ARefusedRequestIsRetriedUntilTheCycleEnds)
{
    LogCapture log;
    Send(MOVE_TO_RUNNING);
    Send(COLLECT_MEASUREMENT);
    Send(COLLECT_MEASUREMENT);
    ASSERT_TRUE(m_probe->WaitForResults(2, seconds(90)));
    EXPECT_GE(log.Count("MeasurementEngine::ProcessCommandMessage  Unable to start measurement control"), 1);

    // The second cycle began after the first had ended.
    const std::vector<std::string> texts = m_probe->StatusTexts();
    size_t firstEnd = texts.size();
    size_t secondStart = 0;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        if (texts[i].rfind("End of Measurement Cycle", 0) == 0 && firstEnd == texts.size())
        {
            firstEnd = i;
        }
        if (texts[i] == "Executing Verify Flag (Home Poisition) Step" && i > 0)
        {
            secondStart = i;
        }
    }
    EXPECT_LT(firstEnd, secondStart);
    const std::vector<MeasurementResults> results = m_probe->Results();
    EXPECT_EQ(1, results[0].GetIndex());
    EXPECT_EQ(2, results[1].GetIndex());
}

TEST_F(Engine, LeavingTheRunningStateAbortsTheCycleAfterItsStep)
{
    LogCapture log;
    Send(MOVE_TO_RUNNING);
    Send(COLLECT_MEASUREMENT);
    ASSERT_TRUE(m_probe->WaitForStatus("Executing Dark Count Measurement Step", seconds(30)));
    const Clock::time_point sent = Clock::now();
    Send(MOVE_TO_IDLE);
    ASSERT_TRUE(WaitForGui(2, seconds(30)));
    // With a cycle to stop there is no idle pause.
    EXPECT_LT(Clock::now() - sent, seconds(8));
    // The answer is sent just before the state changes.
    EXPECT_TRUE(WaitForState(IDLE_STATE, seconds(10)));
    EXPECT_TRUE(m_probe->WaitForStatus("Aborted Measurement Cycle", seconds(10)));
    EXPECT_EQ("Executing Dark Count Measurement Step", m_probe->StatusTexts()[m_probe->StatusTexts().size() - 2]);
    EXPECT_TRUE(m_probe->Results().empty());
    EXPECT_TRUE(Exported().empty());

    // Idle measures nothing.
    Send(COLLECT_MEASUREMENT);
    Send(MOVE_TO_TEST);
    ASSERT_TRUE(WaitForState(TEST_STATE));
    EXPECT_FALSE(m_engine->GetMeasurementControl().IsRunning());
}

TEST_F(Engine, AResetKillsTheEngineWhileRequestsAreRetried)
{
    Send(MOVE_TO_RUNNING);
    for (int i = 0; i < 3; ++i)
    {
        Send(COLLECT_MEASUREMENT);
    }
    ASSERT_TRUE(m_probe->WaitForStatus("Executing Dark Count Measurement Step", seconds(30)));
    // The reset runs in another thread while requests keep arriving.
    std::thread reset([this] { m_harness->Shutdown(); });
    for (int i = 0; i < 20; ++i)
    {
        Send(COLLECT_MEASUREMENT);
        std::this_thread::sleep_for(milliseconds(10));
    }
    reset.join();
    EXPECT_TRUE(Exported().empty());
}

TEST_F(Engine, NoCycleStartsOnceKillHasBegun)
{
    // The stop waits for the dark step longer than a refused request takes to come round again, so a retry
    // is always waiting for the stop to let go of the cycle.
    std::vector<TestStep> steps = ShortCycle();
    steps[1].duration = 1500;
    ASSERT_TRUE(LoadConfiguration(DefaultEngineItems(), steps));
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        LogCapture log;
        Send(MOVE_TO_RUNNING);
        Send(COLLECT_MEASUREMENT);
        Send(COLLECT_MEASUREMENT);
        ASSERT_TRUE(m_probe->WaitForStatus("Executing Dark Count Measurement Step", seconds(30)));
        ASSERT_GE(log.Count("MeasurementEngine::ProcessCommandMessage  Unable to start measurement control"), 1);

        m_engine->Kill();  // as the reset does, from another thread
        const size_t mark = Instrument().JournalEvents().size();
        ASSERT_TRUE(m_engine->Join());
        // Whatever was running goes with the engine.
        m_harness.reset();
        const std::vector<std::string> events = Instrument().JournalEvents();
        for (size_t n = mark; n < events.size(); ++n)
        {
            for (const char* movement : {" enable 1", "pump running", "valve open", "stirbar running", "spi command"})
            {
                EXPECT_EQ(std::string::npos, events[n].find(movement)) << events[n];
            }
        }
        EXPECT_TRUE(Exported().empty());
        Build();
    }
}

TEST_F(Engine, AKillEndsTheAnalogInputPacingAndLeavesTheRequestUnanswered)
{
    Send(MOVE_TO_TEST);
    ASSERT_TRUE(WaitForState(TEST_STATE));
    // Two samples of the converter 3 s apart: after each read the engine sleeps out the rest of the period.
    auto* request = new AdcStatusMessage();
    AdcStatusInfo info;
    info.SetChannel(10070);
    info.SetSampleCount(2);
    TimeSpec interval;
    interval.SetSeconds(3);
    info.SetInterval(interval);
    request->SetAdcStatusInfo(info);
    MessageController::SendMessage(request, Controller::TestInterface);
    // The kill comes once the first sample has been read, while the engine paces: the read itself waits
    // on the converter for processor time, as long as a loaded machine makes it.
    ASSERT_TRUE(WaitUntil(
        [this] {
            const std::vector<std::string> events = Instrument().JournalEvents();
            return std::any_of(events.begin(), events.end(),
                               [](const std::string& event) { return event.compare(0, 10, "spi reply ") == 0; });
        },
        seconds(10)));

    const Clock::time_point killed = Clock::now();
    m_engine->Kill();  // as the reset does, from another thread
    ASSERT_TRUE(m_engine->Join());
    EXPECT_LT(Clock::now() - killed, seconds(1));
    EXPECT_EQ(1U, Instrument().ConversionsStarted());

    // Sent after anything the engine sent, through the same router: it comes first only if the engine sent
    // nothing.
    auto* marker = new TestPWMMessage();
    marker->SetDirection(RESPONSE_DIRECTION);
    marker->SetValueText("after the kill");
    MessageController::SendMessage(marker, Controller::MeasurementEngine);
    ASSERT_TRUE(m_testInterface->WaitForAnswers(1, seconds(10)));
    const std::vector<TestInterfaceProbe::Answer> answers = m_testInterface->Answers();
    ASSERT_EQ(1U, answers.size());
    EXPECT_EQ("after the kill", answers[0].text);
}

TEST_F(Engine, HardwareTestRequestsAreAnsweredThroughTheRouter)
{
    LogCapture log;
    WriteKnobs("mux_input_15 = 2.5\n");
    Send(MOVE_TO_TEST);
    ASSERT_TRUE(WaitForState(TEST_STATE));

    auto input = [](uint16_t pin) {
        auto* request = new TestDigitalInputPinsMessage();
        request->SetPin(pin);
        MessageController::SendMessage(request, Controller::TestInterface);
    };
    auto output = [](uint16_t pin, bool readOnly, const char* value) {
        auto* request = new TestDigitalOutputPinsMessage();
        request->SetPin(pin);
        request->SetReadOnly(readOnly);
        request->SetValueText(value);
        MessageController::SendMessage(request, Controller::TestInterface);
    };
    auto pwm = [](uint16_t index, const char* value) {
        auto* request = new TestPWMMessage();
        request->SetPwmIndex(index);
        request->SetReadOnly(false);
        request->SetValueText(value);
        MessageController::SendMessage(request, Controller::TestInterface);
    };
    auto analog = [](uint32_t code, uint32_t count) {
        auto* request = new AdcStatusMessage();
        AdcStatusInfo info;
        info.SetChannel(code);
        info.SetSampleCount(count);
        TimeSpec interval;
        interval.SetSeconds(0);
        interval.SetNanoseconds(1000000);
        info.SetInterval(interval);
        request->SetAdcStatusInfo(info);
        MessageController::SendMessage(request, Controller::TestInterface);
    };

    input(200);                 // beyond port D
    input(21);                  // PA21
    output(7, true, "");        // no value given
    output(200, false, "1");    // beyond port D
    output(7, false, "1");      // PA7
    analog(10084, 2);           // no input behind the code
    analog(10070, 1);           // converter channel 0: dark, the LED is off
    analog(10101, 1);           // multiplexer input 15
    const Clock::time_point pwmSent = Clock::now();
    pwm(5, "30");               // channel 1 duty cycle
    pwm(12, "1");               // channel 4 does not exist
    ASSERT_TRUE(m_testInterface->WaitForAnswers(10, seconds(30)));
    EXPECT_GE(Clock::now() - pwmSent, seconds(1));  // a pause after every PWM request

    const std::vector<TestInterfaceProbe::Answer> answers = m_testInterface->Answers();
    ASSERT_EQ(10U, answers.size());
    EXPECT_EQ("3", answers[0].text);
    EXPECT_TRUE(answers[1].text == "0" || answers[1].text == "1") << answers[1].text;
    EXPECT_EQ("Write flag is not set!", answers[2].text);
    EXPECT_EQ("", answers[3].text);
    EXPECT_EQ("1", answers[4].text);
    EXPECT_EQ((std::vector<int>{0, 0}), answers[5].samples);
    EXPECT_EQ((std::vector<int>{1000}), answers[6].samples);
    ASSERT_EQ(1U, answers[7].samples.size());
    EXPECT_NEAR(2500, answers[7].samples[0], 5);  // millivolts
    EXPECT_EQ("30", answers[8].text);
    EXPECT_EQ("1", answers[9].text);

    EXPECT_EQ(1U, CountEvents("gpio PA7 value 1"));
    // Pin 200 lies beyond the port registers: answered without touching them.
    EXPECT_EQ(0, log.CountContaining("MemoryMappedIO"));
    EXPECT_EQ(1U, CountEvents("pwm 1 duty_cycle 300000"));
    EXPECT_EQ(0U, CountEvents("pwm export 4"));
    // Only the PWM test's own channel stays claimed, for the life of the process.
    EXPECT_EQ((std::vector<std::string>{"pwm1"}), Exported());
    // The engine hears its own analog answers too (queued behind the PWM requests), and rejects them.
    WaitUntil([&] { return log.Count("ERROR: PAVOAnalogInput - MeasurementEngine") >= 3; }, seconds(10));
    EXPECT_EQ(3, log.Count("ERROR: PAVOAnalogInput - MeasurementEngine"));

}
}  // namespace
