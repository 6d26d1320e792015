#ifndef SYSTEM_DEVICEMONITOR_DEVICEMONITOR_H
#define SYSTEM_DEVICEMONITOR_DEVICEMONITOR_H

#include <signal.h>

#include <chrono>
#include <functional>
#include <vector>

#include "Frameworks/Threading/ThreadControl.h"
#include "Frameworks/Utilities/SdCard.h"

class StepperDriverBase;

// Keeps the operating counters and runs the hardware self-tests. It waits for ever until the system
// first runs; from then on it wakes every second to keep the run hours.
//
// Counters: every COLLECT_MEASUREMENT adds a cycle to four counters of the operation file (kept in
// memory); every two hours add 2.0 run hours to two counters and save the file. The two-hour deadline is
// process-wide, survives resets, and runs on a clock that setting the date does not move.
//
// Self-tests (PERIODIC_HARDWARE_TEST_DATA_MESSAGE requests, id 1 board voltages, 2 audio amplifier,
// 3 reagent pump motor, 4 stir-bar motor, 5 all four until one fails) are answered with their result;
// a failed one turns the lamp's analyzer status to alert. They sleep in this thread (20 s for id 5)
// while the lamp controller stops and starts the sound around the sense readings.
class DeviceMonitor final : public ThreadControl
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRunningWaitTimeout = 1000;
    static constexpr std::chrono::milliseconds kRunHoursPeriod{7200000};

    // Starts the thread.
    DeviceMonitor();
    ~DeviceMonitor() override;

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;
    // Keeps the run hours, without a log entry.
    bool ProcessTimeOut() override;

    void UpdateRunCycles();
    void UpdateRunHours();

    bool CheckBoardVoltages();
    bool TestAudioAmplifier();
    bool TestReagentMotor();
    bool TestStirBarMotor();
    // The self-tests' sense input, multiplexer channel 7.
    bool ReadSenseVoltage(float& volts);

    // Sound requests to the lamp controller, each followed by the pause it needs to carry them out.
    bool TurnOffAudio();
    bool PlayAudio(const StdString& fileName);
    bool RestartAudio();

    // The voltages of the last board-voltage check, in channel order.
    const std::vector<float>& GetVoltages() const { return m_voltages; }

    // Prints a change of the SD card's presence. Shaped like a signal handler; nothing installs it.
    static void PollSDCard(int signal, siginfo_t* information, void* context);
    // Whether PollSDCard has seen a change.
    static bool SdCardChanged();

    // The process-wide run-hours deadline: false while no check has set it.
    static bool GetRunHoursDeadline(Clock::time_point& deadline);
    // Moves the deadline (tests reach the two-hour save this way); ClearRunHoursDeadline forgets it, so
    // that the next check sets it anew.
    static void SetRunHoursDeadline(Clock::time_point deadline);
    static void ClearRunHoursDeadline();

private:
    bool RunTest(int testId);
    // Asks the lamp controller to turn the analyzer status to alert.
    void SendAnalyzerAlert();
    bool SendAudioRequest(int action, const StdString& fileName, unsigned pauseSeconds, const char* failureText);
    // The sense input's rise while start() runs the motor, between two stops; false when a step fails.
    bool SenseRise(StepperDriverBase& motor, const std::function<bool()>& start, float& rise);
    // A motor test: the sound off around it, a rise above threshold passes, a smaller one fails loudly.
    bool TestMotor(const std::function<bool(float& rise)>& measure, float threshold, const char* failureText);

    SdCard m_sdCard;
    std::vector<float> m_voltages;
};

#endif
