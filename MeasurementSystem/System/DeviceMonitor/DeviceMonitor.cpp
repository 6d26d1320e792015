/*
 * Turns messages and timeouts into counter updates and hardware self-tests. Commands add run
 * cycles and switch on the periodic wake-ups, which in turn add the run hours. A test request runs
 * to its end, pauses included, before its response is sent. The sound and motor tests stop the
 * audio, compare the sense input at rest and under load, and ask for the audio again at the end; a
 * reading out of bounds also raises the analyzer alert. The run-hours deadline and the card flags
 * are atomics shared by the whole process.
 */
#include "System/DeviceMonitor/DeviceMonitor.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

#include "Drivers/Demultiplexer.h"
#include "Drivers/StepperDriverMotor.h"
#include "Drivers/SysfsFile.h"
#include "Frameworks/Configuration/SystemOperationFile.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/PeriodicHardwareTestMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorAudioControlMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorControlMessage.h"
#include "Frameworks/Threading/Pause.h"
#include "Platform/BoardWiring.h"

namespace
{
// How the motors under test run.
constexpr int kPumpCurrentLevel = 7;
constexpr float kTestDutyCycle = 50.0F;
constexpr float kTestFrequency = 1000.0F;

// Smallest rises of the sense input, in volts. A motor must exceed its value; the sound test also
// passes on exactly its own.
constexpr float kPumpRise = 0.5F;
constexpr float kStirBarRise = 0.03F;
constexpr float kSoundRise = 1e-6F;
const char* const kTestSound = "alert.wav";

// The values come in with the request, so renumbering them would change which test a sender gets.
enum TestId
{
    kBoardVoltages = 1,
    kAudioAmplifier = 2,
    kReagentMotor = 3,
    kStirBarMotor = 4,
    kAllTests = 5,
};

struct VoltageLimit
{
    int channel;
    const char* failureText;
    float low;
    float high;
};

// Tested in this order; inclusive limits, in single precision as the readings are.
const VoltageLimit kVoltageLimits[] = {
    {Board::k3V3SupplyInput, "3.3V is outside of limits!", 2.9F, 3.4F},
    {Board::k1V8SupplyInput, "1.8V is outside of limits!", 1.6F, 2.0F},
    {Board::k1V0SupplyInput, "1.0V is outside of limits!", 0.8F, 1.2F},
    {Board::kCore1V0SupplyInput, "Core 1.0V is outside of limits!", 0.8F, 1.2F},
};

constexpr int kAlertStatus = 2;
constexpr int kAnalyzerOnly = 1;

constexpr int kStopAudio = 0;
constexpr int kPlayAudio = 1;
constexpr int kRestartAudio = 2;
// Time for the lamp controller to stop the player (1 to 5 s) or to start one.
constexpr unsigned kStopPauseSeconds = 3;
constexpr unsigned kStartPauseSeconds = 1;
constexpr unsigned kSoundSettleSeconds = 1;

const char* const kCycleCounters[] = {"TubingRunCycles", "ColorimeterRunCycles", "SampleConditioningRunCycles",
                                      "ReagentDeliveryRunCycles"};
const char* const kHourCounters[] = {"ElectronicsRunHours", "RemoteIndicatorRunHours"};
// Must match kRunHoursPeriod: 7200000 ms are 2 hours. Changing one alone would make the counters
// drift from the real running time.
constexpr double kHoursPerPeriod = 2.0;

// Steady-clock nanoseconds; kNoDeadline until the first check.
constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> g_runHoursDeadline{kNoDeadline};

// Starts as absent, so a card that is already in at the first poll counts as a change.
std::atomic<bool> g_cardPresent{false};
std::atomic<bool> g_cardChanged{false};

void LogError(const char* text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::DeviceMonitor);
}
}  // namespace

DeviceMonitor::DeviceMonitor() : ThreadControl(Controller::DeviceMonitor)
{
    // The members are built by now and, the class being final, its overrides are already in place
    // for the new thread to call.
    StartThread();
}

DeviceMonitor::~DeviceMonitor() = default;

bool DeviceMonitor::Initialize()
{
    return InitializeAndRegister();
}

bool DeviceMonitor::DoRegistration()
{
    return SubscribeDataMessages({{PERIODIC_HARDWARE_TEST_DATA_MESSAGE,
                                   "DeviceMonitor::DoRegistration - PERIODIC_HARDWARE_TEST_DATA_MESSAGE failed!"}},
                                 OnRefusal::Stop);
}

bool DeviceMonitor::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    // FollowStateCommand stands first so that it sees each command, whichever branch follows.
    if (FollowStateCommand(message->GetCommand()) && message->GetCommand() == MOVE_TO_RUNNING)
    {
        // Never set back: the run hours count in every state from the first run on.
        SetWaitTimeout(kRunningWaitTimeout);
    }
    else if (message->GetCommand() == COLLECT_MEASUREMENT)
    {
        UpdateRunCycles();
    }
    return true;
}

bool DeviceMonitor::ProcessDataMessage(DataMessage* message)
{
    auto* request = dynamic_cast<PeriodicHardwareTestMessage*>(message);
    // Responses share the request's class, so without the direction check a response arriving here
    // would start another test. The cast also yields null for messages of other classes.
    if (request == nullptr || request->GetDirection() != REQUEST_DIRECTION)
    {
        return true;
    }
    auto response = std::make_unique<PeriodicHardwareTestMessage>();
    response->SetDirection(RESPONSE_DIRECTION);
    response->SetResult(RunTest(request->GetTestId()));
    MessageController::SendMessage(std::move(response), Controller::DeviceMonitor);
    return true;
}

bool DeviceMonitor::RunTest(int testId)
{
    switch (testId)
    {
    case kBoardVoltages:
        return CheckBoardVoltages();
    case kAudioAmplifier:
        return TestAudioAmplifier();
    case kReagentMotor:
        return TestReagentMotor();
    case kStirBarMotor:
        return TestStirBarMotor();
    case kAllTests:
        // The pauses add up to 8 s for the sound (3 + 1 + 1 + 3) and 6 s for each motor (3 + 3),
        // 20 s in all. A failure skips the tests after it.
        return CheckBoardVoltages() && TestAudioAmplifier() && TestReagentMotor() && TestStirBarMotor();
    default:
        // An unknown id is answered as a failed test, but without a log entry or an alert.
        return false;
    }
}

bool DeviceMonitor::ProcessTimeOut()
{
    UpdateRunHours();
    return true;
}

void DeviceMonitor::UpdateRunCycles()
{
    SystemOperationFile* file = SystemOperationFile::GetInstance();
    if (file == nullptr)
    {
        return;
    }
    // Kept in memory: the counts reach the disk with the next run-hours save.
    for (const char* counter : kCycleCounters)
    {
        file->IncrementUIntItem(counter, 1);
    }
}

void DeviceMonitor::UpdateRunHours()
{
    const Clock::time_point now = Clock::now();
    Clock::time_point deadline;
    // The first check only starts the period; no hours are added for the time before it.
    if (!GetRunHoursDeadline(deadline))
    {
        SetRunHoursDeadline(now + kRunHoursPeriod);
        return;
    }
    if (now <= deadline)
    {
        return;
    }
    if (SystemOperationFile* file = SystemOperationFile::GetInstance())
    {
        for (const char* counter : kHourCounters)
        {
            file->IncrementFloatItem(counter, kHoursPerPeriod);
        }
        file->Save();
    }
    // The next period counts from now, not from the old deadline: a check 5 s late moves the
    // following ones by 5 s, and one check adds one period at most.
    SetRunHoursDeadline(now + kRunHoursPeriod);
}

bool DeviceMonitor::GetRunHoursDeadline(Clock::time_point& deadline)
{
    // Loaded once, so that a clearing by another thread between the comparison and the conversion
    // cannot turn the marker into a time.
    const int64_t nanoseconds = g_runHoursDeadline.load();
    if (nanoseconds == kNoDeadline)
    {
        return false;
    }
    // The clock's own tick need not be a nanosecond, hence the conversion here and its reverse in
    // SetRunHoursDeadline.
    deadline = Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)));
    return true;
}

void DeviceMonitor::SetRunHoursDeadline(Clock::time_point deadline)
{
    g_runHoursDeadline.store(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
}

void DeviceMonitor::ClearRunHoursDeadline()
{
    g_runHoursDeadline.store(kNoDeadline);
}

void DeviceMonitor::SendAnalyzerAlert()
{
    // Nothing here sets the analyzer status back to normal.
    auto request = std::make_unique<RemoteIndicatorControlMessage>();
    request->SetDirection(REQUEST_DIRECTION);
    request->SetAnalyzerStatus(kAlertStatus);
    request->SetIndicatorSelector(kAnalyzerOnly);
    MessageController::SendMessage(std::move(request), Controller::DeviceMonitor);
}

bool DeviceMonitor::CheckBoardVoltages()
{
    // Failures to set up or read the multiplexer return false with a log entry but no analyzer
    // alert; only a voltage outside its limits raises that.
    Demultiplexer mux;
    if (!mux.Init(kBoardMultiplexerPins))
    {
        LogError("DeviceMonitor::CheckBoardVoltages - Initializing demux failed!");
        return false;
    }
    if (!mux.ReadAllVoltages(m_voltages))
    {
        LogError("DeviceMonitor::CheckBoardVoltages - Reading voltages failed!");
        return false;
    }
    bool inside = true;
    for (const VoltageLimit& limit : kVoltageLimits)
    {
        // The channel number is the index into the readings. With 3.5 V on the 3.3 V supply, 3.5 >
        // 3.4 logs that supply's text, and the loop goes on so that each bad supply is logged
        // while one alert covers them all.
        const float volts = m_voltages[static_cast<size_t>(limit.channel)];
        if (volts > limit.high || volts < limit.low)
        {
            LogError(limit.failureText);
            inside = false;
        }
    }
    if (!inside)
    {
        SendAnalyzerAlert();
    }
    return inside;
}

bool DeviceMonitor::ReadSenseVoltage(float& volts)
{
    Demultiplexer mux;
    // The pins are set up anew for each reading. When that fails nothing is read, so volts counts
    // only if the result is true.
    return mux.Init(kBoardMultiplexerPins) && mux.ReadVoltage(Board::kSelfTestSenseInput, volts);
}

bool DeviceMonitor::TestAudioAmplifier()
{
    bool passed = false;
    float silent = 0.0F;
    // The order matters: the silent level must be read after the lamp's sound has stopped and
    // before the test sound starts, or the rise would be measured from a wrong base.
    if (TurnOffAudio() && ReadSenseVoltage(silent) && PlayAudio(kTestSound))
    {
        // PlayAudio has already paused 1 s, so the reading comes about 2 s after the request.
        Pause::Interruptible(kSoundSettleSeconds);
        float playing = 0.0F;
        if (ReadSenseVoltage(playing))
        {
            // For example, 0.25 V silent and 0.75 V playing rise by 0.5 V and pass; two equal
            // readings give 0 and fail.
            passed = playing - silent >= kSoundRise;
            if (!passed)
            {
                LogError("Audio amp test failed");
                SendAnalyzerAlert();
            }
        }
    }
    // The lamp's own sound comes back whatever happened.
    return RestartAudio() && passed;
}

bool DeviceMonitor::SenseRise(StepperDriverBase& motor, const std::function<bool()>& start, float& rise)
{
    float resting = 0.0F;
    float running = 0.0F;
    // The chain is the measuring sequence, and the first failing step ends it. The first stop
    // makes the resting level one without the motor; a failed last stop also discards the
    // measurement, leaving rise unset.
    if (!motor.Stop() || !ReadSenseVoltage(resting) || !start() || !ReadSenseVoltage(running) || !motor.Stop())
    {
        // A motor that was started is stopped again whatever failed.
        motor.Stop();
        return false;
    }
    rise = running - resting;
    return true;
}

bool DeviceMonitor::TestMotor(const std::function<bool(float& rise)>& measure, float threshold,
                              const char* failureText)
{
    bool passed = false;
    float rise = 0.0F;
    if (TurnOffAudio() && measure(rise))
    {
        // The comparison is strict: with the pump's threshold of 0.5, readings of 0.25 V at rest
        // and 1.0 V running rise by 0.75 and pass, while a rise of exactly 0.5 fails. If the
        // measurement itself failed, neither failureText nor the alert is sent.
        passed = rise > threshold;
        if (!passed)
        {
            LogError(failureText);
            SendAnalyzerAlert();
        }
    }
    // RestartAudio stands left of && so that it runs after a failed test too; swapped, a failure
    // would leave the lamp's sound off. A restart that cannot be sent fails the test as well.
    return RestartAudio() && passed;
}

bool DeviceMonitor::TestReagentMotor()
{
    return TestMotor(
        [this](float& rise) {
            // Built only once TestMotor has turned the sound off, and gone again before the sound
            // is asked back.
            StepperDriverMotor motor(Board::kPumpPwmChannel);
            motor.Init(Board::kPumpEnable.port, Board::kPumpEnable.pin, Board::kPumpDirection.port,
                       Board::kPumpDirection.pin);
            // Three lines carry the current limit; the same level goes to their set-up and to
            // Start.
            const Board::Line* limit = Board::kPumpCurrentLimit;
            motor.InitCurrentLimitPins(limit[0].port, limit[0].pin, limit[1].port, limit[1].pin, limit[2].port,
                                       limit[2].pin, kPumpCurrentLevel);
            return SenseRise(
                motor, [&motor] { return motor.Start(kTestDutyCycle, kTestFrequency, kPumpCurrentLevel); }, rise);
        },
        kPumpRise, "Reagent delivery stepper motor test failed");
}

bool DeviceMonitor::TestStirBarMotor()
{
    return TestMotor(
        [this](float& rise) {
            // The base class is enough here: this motor is given an enable line but no direction
            // or current-limit lines.
            StepperDriverBase motor(Board::kStirBarPwmChannel);
            motor.InitEnable(Board::kStirBarEnable.port, Board::kStirBarEnable.pin);
            return SenseRise(motor, [&motor] { return motor.Start(kTestDutyCycle, kTestFrequency); }, rise);
        },
        kStirBarRise, "Stir bar stepper motor test failed");
}

bool DeviceMonitor::SendAudioRequest(int action, const StdString& fileName, unsigned pauseSeconds,
                                     const char* failureText)
{
    auto request = std::make_unique<RemoteIndicatorAudioControlMessage>();
    request->SetDirection(REQUEST_DIRECTION);
    request->SetAction(action);
    request->SetFileName(fileName);
    // True means that the request was sent and the pause is over, not that the lamp controller
    // carried it out; no reply is awaited.
    if (!MessageController::SendMessage(std::move(request), Controller::DeviceMonitor))
    {
        LogError(failureText);
        return false;
    }
    // A teardown cuts the pause short; the test then ends as it would anyway.
    Pause::Interruptible(pauseSeconds);
    return true;
}

bool DeviceMonitor::TurnOffAudio()
{
    return SendAudioRequest(kStopAudio, StdString(), kStopPauseSeconds,
                            "DeviceMonitor::TurnOffAudio - Turning off audio failed");
}

bool DeviceMonitor::PlayAudio(const StdString& fileName)
{
    return SendAudioRequest(kPlayAudio, fileName, kStartPauseSeconds,
                            "DeviceMonitor::PlayAudio - Audio could not be started");
}

bool DeviceMonitor::RestartAudio()
{
    return SendAudioRequest(kRestartAudio, StdString(), kStopPauseSeconds,
                            "DeviceMonitor::RestartAudio - Audio could not be restarted");
}

void DeviceMonitor::PollSDCard(int /*signal*/, siginfo_t* /*information*/, void* /*context*/)
{
    const bool present = SdCard::IsPresent();
    // Only a difference from the last poll is printed and flagged, so repeated polls with the same
    // state stay quiet.
    if (present != g_cardPresent.load())
    {
        PrintDriverMessage(stdout, present ? "SD card inserted! \n" : "SD card removed !\n");
        g_cardPresent.store(present);
        g_cardChanged.store(true);
    }
}

bool DeviceMonitor::SdCardChanged()
{
    // Nothing here clears the flag: after one change the answer stays true, even if the card
    // returns to its earlier state.
    return g_cardChanged.load();
}
