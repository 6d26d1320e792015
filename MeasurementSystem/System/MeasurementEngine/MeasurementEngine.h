#ifndef SYSTEM_MEASUREMENTENGINE_MEASUREMENTENGINE_H
#define SYSTEM_MEASUREMENTENGINE_MEASUREMENTENGINE_H

#include <condition_variable>
#include <mutex>

#include "Frameworks/Threading/ThreadControl.h"
#include "System/MeasurementEngine/MeasurementControl.h"

class AdcStatusMessage;
class TestDigitalInputPinsMessage;
class TestDigitalOutputPinsMessage;
class TestPWMMessage;
class TimeSpec;

// Primes the fluidics and runs the measurement cycles while the system runs; answers the test server's
// hardware requests. Waits for messages for ever.
class MeasurementEngine final : public ThreadControl
{
public:
    // Starts the thread.
    MeasurementEngine();
    ~MeasurementEngine() override = default;

    // Runs in the caller's thread: a running cycle is stopped and joined before the kill is posted, and
    // from its start on no cycle or priming begins and the pacing of an analog-input request ends.
    void Kill() override;
    int Exit() override;
    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;

    // The hardware-test handlers: each answers its request with a response of the same type. An
    // analog-input request that the engine's kill cuts short is left unanswered.
    bool PAVOAnalogInput(AdcStatusMessage* request);
    static int ReadADC24Channel(int offset);
    static int ReadDemultiplexerChannel(int channel);
    bool ReadDigitalInputs(TestDigitalInputPinsMessage* request);
    bool WriteDigitalOutput(TestDigitalOutputPinsMessage* request);
    bool PAVOPWM(TestPWMMessage* request);

    MeasurementControl& GetMeasurementControl() { return m_measurementControl; }

    // Switches off and releases the PWM test handler's channels, kept for the life of the process: its
    // end, once no engine runs.
    static void ReleaseTestPwmChannels();

private:
    void SendGUIResponse(int code, const char* text);
    void CollectMeasurement(CommandMessage* message);
    // Sleeps for the span unless the engine is killed first; false when it was.
    bool SleepUnlessKilled(const TimeSpec& span);

    MeasurementControl m_measurementControl;
    // Set by Kill, from the resetting thread, for the sleeps of the engine's own thread.
    std::mutex m_killLock;
    std::condition_variable m_killSignal;
    bool m_killed = false;
};

#endif
