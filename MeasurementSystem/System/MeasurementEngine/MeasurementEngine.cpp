#include "System/MeasurementEngine/MeasurementEngine.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <new>

#include "Drivers/ADC24BitDriver.h"
#include "Drivers/Demultiplexer.h"
#include "Drivers/GPIO.h"
#include "Drivers/MemoryMappedIO.h"
#include "Drivers/PWM.h"
#include "Frameworks/Messaging/AdcStatusMessage.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/GUIResponseMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/TestDigitalInputPinsMessage.h"
#include "Frameworks/Messaging/TestDigitalOutputPinsMessage.h"
#include "Frameworks/Messaging/TestPWMMessage.h"
#include "Frameworks/Threading/Pause.h"
#include "Frameworks/Utilities/TimeSpec.h"
#include "Platform/BoardWiring.h"

namespace
{
// The test handler's own PWM objects, one per channel, made on first use and kept for the life of the
// process. Only the engine's thread touches them.
constexpr int kTestPwmChannelCount = Board::kPwmChannels;
PWM* TestPwmChannels[kTestPwmChannelCount] = {};
// How the test handler first configures a channel it makes.
constexpr float kTestPwmFrequency = 1000.0F;
constexpr float kTestPwmDutyCycle = 50.0F;

// Analog codes of the test server: 16 converter offsets, then 16 multiplexer inputs.
constexpr int kFirstConverterCode = 10070;
constexpr int kFirstMultiplexerCode = 10086;
constexpr int kLastMultiplexerCode = 10101;

// The test server's pin numbers go up to 255, beyond the last port.
constexpr int kPortCount = Board::kPorts;
constexpr int kLinesPerPort = Board::kPinsPerPort;
// Two codes per converter input; the last two codes have no input.
constexpr int kLastConverterOffset = 13;
// The multiplexer's volts, reported in millivolts.
constexpr float kMillivoltsPerVolt = 1000.0F;

constexpr unsigned kIdleWithoutCycleSeconds = 10;
constexpr unsigned kRetrySeconds = 1;
constexpr unsigned kPwmTestPauseSeconds = 1;

void LogError(const char* text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::MeasurementEngine);
}
}  // namespace

MeasurementEngine::MeasurementEngine() : ThreadControl(Controller::MeasurementEngine)
{
    StartThread();
}

void MeasurementEngine::Kill()
{
    // The engine's own sleeps end at once, before the stop of a cycle, which waits for its step.
    {
        std::lock_guard<std::mutex> lock(m_killLock);
        m_killed = true;
    }
    m_killSignal.notify_all();
    // Ends the measurements for good, not only the running cycle: a request being retried by this
    // thread could otherwise start a new cycle the moment the stop lets go of the cycle.
    m_measurementControl.EndMeasurements();
    ThreadControl::Kill();
}

bool MeasurementEngine::SleepUnlessKilled(const TimeSpec& span)
{
    const std::chrono::nanoseconds length =
        std::chrono::seconds(span.GetSeconds()) + std::chrono::nanoseconds(span.GetNanoseconds());
    std::unique_lock<std::mutex> lock(m_killLock);
    return !m_killSignal.wait_for(lock, length, [this] { return m_killed; });
}

int MeasurementEngine::Exit()
{
    return ThreadControl::Exit();
}

bool MeasurementEngine::Initialize()
{
    return InitializeAndRegister();
}

bool MeasurementEngine::DoRegistration()
{
    return SubscribeDataMessages({{ADC_STATUS_MESSAGE, nullptr},
                                  {TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE, nullptr},
                                  {TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE, nullptr},
                                  {TEST_PWM_DATA_MESSAGE, nullptr}},
                                 OnRefusal::TryTheRest);
}

void MeasurementEngine::SendGUIResponse(int code, const char* text)
{
    auto response = std::make_unique<GUIResponseMessage>();
    response->SetCode(code);
    response->SetText(text);
    MessageController::SendMessage(std::move(response), Controller::MeasurementEngine);
}

bool MeasurementEngine::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    const SystemState state = GetState();
    switch (message->GetCommand())
    {
    case MOVE_TO_IDLE:
        if (state != IDLE_STATE)
        {
            if (!m_measurementControl.StopMeasurement())
            {
                Pause::Interruptible(kIdleWithoutCycleSeconds);
            }
            SendGUIResponse(-1, "Entered IDLE STATE");
            ChangeState(IDLE_STATE);
        }
        break;
    case MOVE_TO_RUNNING:
        if (state != RUNNING_STATE)
        {
            SendGUIResponse(-2, "Entered RUNNING STATE");
            ChangeState(RUNNING_STATE);
        }
        break;
    case MOVE_TO_SHUTDOWN:
        if (state != IDLE_STATE)
        {
            m_measurementControl.StopMeasurement();
        }
        ChangeState(SHUTDOWN_STATE);
        break;
    case MOVE_TO_TEST:
        ChangeState(TEST_STATE);
        break;
    case PRIME_SYSTEM:
        // The GUI asks for priming only while idle, so idle primes too when no cycle runs.
        if (state == RUNNING_STATE || (state == IDLE_STATE && !m_measurementControl.IsRunning()))
        {
            if (!m_measurementControl.PrimeSystem())
            {
                LogError("MeasurementEngine::ProcessCommandMessage  Unable to perform priming operations");
            }
        }
        break;
    case COLLECT_MEASUREMENT:
        CollectMeasurement(message);
        break;
    default:
        break;
    }
    return true;
}

void MeasurementEngine::CollectMeasurement(CommandMessage* message)
{
    const SystemState state = GetState();
    // The test server's timed measurement asks in the test state; it repeats its own requests, so a
    // refused one there is not retried.
    if (state != RUNNING_STATE && state != TEST_STATE)
    {
        return;
    }
    if (m_measurementControl.StartMeasurement())
    {
        return;
    }
    LogError("MeasurementEngine::ProcessCommandMessage  Unable to start measurement control");
    // Once the engine is being killed the request is not retried either.
    if (state != RUNNING_STATE || m_measurementControl.IsEnded())
    {
        return;
    }
    if (!Pause::Interruptible(kRetrySeconds))
    {
        return;
    }
    std::unique_ptr<MessageBase> retry(message->Clone());
    if (retry == nullptr)
    {
        return;
    }
    retry->SetDestination(this);
    retry->SetSource(this);
    MessageBase::SendOrDelete(std::move(retry));
}

bool MeasurementEngine::ProcessDataMessage(DataMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    const bool request = message->GetDirection() == REQUEST_DIRECTION;
    switch (message->GetDataType())
    {
    case ADC_STATUS_MESSAGE:
        if (!PAVOAnalogInput(dynamic_cast<AdcStatusMessage*>(message)))
        {
            Log("ERROR: PAVOAnalogInput - " + GetName(), DEBUG_LOG_LEVEL);
        }
        break;
    case TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE:
        if (request)
        {
            ReadDigitalInputs(dynamic_cast<TestDigitalInputPinsMessage*>(message));
        }
        break;
    case TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE:
        if (request)
        {
            WriteDigitalOutput(dynamic_cast<TestDigitalOutputPinsMessage*>(message));
        }
        break;
    case TEST_PWM_DATA_MESSAGE:
        if (request)
        {
            PAVOPWM(dynamic_cast<TestPWMMessage*>(message));
        }
        break;
    default:
        break;
    }
    return true;
}

bool MeasurementEngine::PAVOAnalogInput(AdcStatusMessage* request)
{
    if (request == nullptr || request->GetDirection() != REQUEST_DIRECTION)
    {
        return false;
    }
    auto response = std::make_unique<AdcStatusMessage>();
    const AdcStatusInfo& asked = request->GetAdcStatusInfo();
    for (uint32_t i = 0; i < asked.GetSampleCount(); ++i)
    {
        const int code = asked.GetChannel();
        int value = 0;
        const TimeSpec start;
        if (code >= kFirstConverterCode && code < kFirstMultiplexerCode)
        {
            value = ReadADC24Channel(code - kFirstConverterCode);
        }
        else if (code >= kFirstMultiplexerCode && code <= kLastMultiplexerCode)
        {
            value = ReadDemultiplexerChannel(code - kFirstMultiplexerCode);
        }
        // The samples are paced by the interval, counted from the start of each read.
        TimeSpec elapsed;
        elapsed -= start;
        if (elapsed.NanosecondsGreaterThan(0))
        {
            TimeSpec rest(asked.GetInterval());
            rest -= elapsed;
            // Cut short by the kill of a reset: the request is dropped, as the router that would carry the
            // answer goes too.
            if (rest.NanosecondsGreaterThan(0) && !SleepUnlessKilled(rest))
            {
                return true;
            }
        }
        response->GetAdcStatusInfo().AddSample(static_cast<uint32_t>(start.GetSeconds()),
                                               static_cast<uint32_t>(start.GetNanoseconds()), value);
    }
    response->SetDirection(RESPONSE_DIRECTION);
    return MessageController::SendMessage(std::move(response), Controller::MeasurementEngine);
}

int MeasurementEngine::ReadADC24Channel(int offset)
{
    if (offset < 0 || offset > kLastConverterOffset)
    {
        return 0;
    }
    std::unique_ptr<ADC24BitDriver> driver(new (std::nothrow) ADC24BitDriver(offset / 2));
    return driver != nullptr && driver->Read(true) ? driver->GetValue() : 0;
}

int MeasurementEngine::ReadDemultiplexerChannel(int channel)
{
    Demultiplexer multiplexer;
    if (!multiplexer.Init(kBoardMultiplexerPins))
    {
        return 0;
    }
    float volts = 0.0F;
    if (!multiplexer.ReadVoltage(channel, volts))
    {
        return 0;
    }
    return static_cast<int>(volts * kMillivoltsPerVolt);
}

bool MeasurementEngine::ReadDigitalInputs(TestDigitalInputPinsMessage* request)
{
    if (request == nullptr)
    {
        return false;
    }
    const int pin = request->GetPin();
    const int port = pin / kLinesPerPort;
    // A pin beyond the last port has no register to read: answered as a failed read.
    const int level = (port < kPortCount) ? ReadPin(port, pin % kLinesPerPort) : kPinUnreadable;
    auto response = std::make_unique<TestDigitalInputPinsMessage>();
    response->SetDirection(RESPONSE_DIRECTION);
    response->SetPinValues({static_cast<uint8_t>('0' + level)});
    if (!MessageController::SendMessage(std::move(response), Controller::MeasurementEngine))
    {
        LogError("MeasurementEngineControl - sending digital input pins message failed");
        return false;
    }
    return true;
}

bool MeasurementEngine::WriteDigitalOutput(TestDigitalOutputPinsMessage* request)
{
    if (request == nullptr)
    {
        return false;
    }
    StdString result;
    if (request->IsReadOnly())
    {
        result = "Write flag is not set!";
    }
    else
    {
        const int pin = request->GetPin();
        const int port = pin / kLinesPerPort;
        // A pin beyond the last port is no line: answered as a failed write, without touching any line.
        if (port < kPortCount)
        {
            const StdString text = request->GetValueText();
            const int value = (!text.IsEmpty() && text[0] == '0') ? 0 : 1;
            GPIO line(port, pin % kLinesPerPort, GPIO::kOutput, GPIO::kNoEdge);
            if (line.SetValue(value))
            {
                result = static_cast<char>('0' + value);
            }
        }
    }
    auto response = std::make_unique<TestDigitalOutputPinsMessage>();
    response->SetDirection(RESPONSE_DIRECTION);
    response->SetValueText(result);
    if (!MessageController::SendMessage(std::move(response), Controller::MeasurementEngine))
    {
        LogError("MeasurementEngineControl - sending digital output pins message failed");
        return false;
    }
    return true;
}

void MeasurementEngine::ReleaseTestPwmChannels()
{
    for (PWM*& channel : TestPwmChannels)
    {
        delete channel;
        channel = nullptr;
    }
}

bool MeasurementEngine::PAVOPWM(TestPWMMessage* request)
{
    if (request == nullptr)
    {
        return false;
    }
    const unsigned index = request->GetPwmIndex();
    const unsigned channel = index / 3;
    const unsigned function = index % 3;
    const StdString text = request->GetValueText();
    if (channel < kTestPwmChannelCount && channel < PWM::GetNpwm())
    {
        if (TestPwmChannels[channel] == nullptr)
        {
            TestPwmChannels[channel] =
                new (std::nothrow) PWM(static_cast<uint8_t>(channel), kTestPwmFrequency, kTestPwmDutyCycle);
        }
    }
    PWM* pwm = channel < kTestPwmChannelCount ? TestPwmChannels[channel] : nullptr;
    if (pwm != nullptr && !text.IsEmpty())
    {
        StdString value = text;
        switch (function)
        {
        case 0:
            if (!pwm->Enable(value.ToBool()))
            {
                LogError("MeasurementEngine::PAVOPWM - failed to enable/disable PWM");
            }
            break;
        case 1:
            if (!pwm->SetFrequency(value.ToFloat()))
            {
                LogError("MeasurementEngine::PAVOPWM - failed to set PWM frequency");
            }
            break;
        default:
            if (!pwm->SetDutyCycle(value.ToFloat()))
            {
                LogError("MeasurementEngine::PAVOPWM - failed to set PWM duty cycle");
            }
            break;
        }
    }
    auto response = std::make_unique<TestPWMMessage>();
    response->SetDirection(RESPONSE_DIRECTION);
    response->SetValueText(text);
    const bool sent = MessageController::SendMessage(std::move(response), Controller::MeasurementEngine);
    if (!sent)
    {
        LogError("MeasurementEngineControl - sending PWM message failed");
    }
    sleep(kPwmTestPauseSeconds);
    return sent;
}
