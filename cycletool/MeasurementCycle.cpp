#include "cycletool/MeasurementCycle.h"

#include <time.h>

#include <cstdint>

#include "Drivers/Delay.h"
#include "Drivers/PWM.h"
#include "Drivers/SPI.h"
#include "Drivers/StepperDriverMotor.h"
#include "Platform/BoardWiring.h"
#include "Platform/Platform.h"
#include "cycletool/CycleTrace.h"
#include "cycletool/HomeSensor.h"
#include "cycletool/Trace.h"
#include "cycletool/ValvePWM.h"

namespace
{
const float kLedFrequency = 1000.0f;
const float kLedDutyCycle = 30.0f;
const int kPumpRunLevel = 7;

// Priming: two revolutions in two seconds.
const float kPrimeAngle = 720.0f;
const unsigned kPrimeMs = 2000;

// Homing.
const float kDegreesPerStep = 0.225f;
const float kFastestStepRate = 1600.0f;
const float kHighestComputedRate = 1601.0f;
const int64_t kReachBoundMs = 1999;
const unsigned kSlowestTimedSpeed = 360;
const int kSettleReads = 10;
// The sensor must settle within this, or the pump would turn on with its caller waiting.
const int64_t kSettleBoundMs = 1000;

// A phase's clock: started by a poll, read by the later ones. Monotonic: a time set on the board
// (at boot, by NTP) must not stretch or cut a phase.
class PhaseClock
{
public:
    bool IsRunning() const { return m_running; }
    void Clear() { m_running = false; }
    void Start() { m_running = Platform::Get().ClockGetTime(CLOCK_MONOTONIC, &m_start) == 0; }

    // Milliseconds since Start; false when the clock cannot be read.
    bool Elapsed(int64_t& ms) const
    {
        struct timespec now;
        if (Platform::Get().ClockGetTime(CLOCK_MONOTONIC, &now) != 0)
        {
            return false;
        }
        const float seconds = static_cast<float>(static_cast<unsigned>((now.tv_sec - m_start.tv_sec) * 1000));
        const float fraction = static_cast<float>(now.tv_nsec - m_start.tv_nsec) / 1000000.0f;
        ms = static_cast<int64_t>(seconds + fraction);
        return true;
    }

private:
    bool m_running = false;
    struct timespec m_start = {0, 0};
};

// Every phase polls without a driver wait, so it looks at the program's stop itself: a stopped program
// fails homing at once.

// Phase 1: the pump must be seen moving (a timed poll away from the stop position) before it reaches
// the stop position, and reach it within the bound.
bool ReachStopPosition(HomeSensor& sensor)
{
    PhaseClock clock;
    bool confirmed = false;
    for (;;)
    {
        if (DelaysStopped())
        {
            return false;
        }
        if (sensor.IsStopPosition())
        {
            return confirmed;
        }
        if (!clock.IsRunning())
        {
            clock.Start();
            continue;
        }
        int64_t elapsed = 0;
        if (!clock.Elapsed(elapsed))
        {
            confirmed = false;
            continue;
        }
        if (elapsed > kReachBoundMs)
        {
            return false;
        }
        confirmed = true;
    }
}

// Phase 2: off the stop position before leaveBoundMs.
bool LeaveStopPosition(HomeSensor& sensor, int64_t leaveBoundMs)
{
    PhaseClock clock;
    while (sensor.IsStopPosition())
    {
        if (DelaysStopped())
        {
            return false;
        }
        if (!clock.IsRunning())
        {
            clock.Start();
            continue;
        }
        int64_t elapsed = 0;
        if (clock.Elapsed(elapsed) && elapsed >= leaveBoundMs)
        {
            return false;
        }
    }
    return true;
}

// Phase 3: ten reads of 1 in a row.
bool Settle(HomeSensor& sensor)
{
    PhaseClock clock;
    clock.Start();
    int inRow = 0;
    while (inRow < kSettleReads)
    {
        if (DelaysStopped())
        {
            return false;
        }
        inRow = sensor.IsActive() ? inRow + 1 : 0;
        int64_t elapsed = 0;
        if (inRow < kSettleReads && clock.IsRunning() && clock.Elapsed(elapsed) && elapsed >= kSettleBoundMs)
        {
            return false;
        }
    }
    return true;
}
}  // namespace

MeasurementCycle::MeasurementCycle() = default;

MeasurementCycle::~MeasurementCycle()
{
    Release();
}

void MeasurementCycle::Release()
{
    m_detectorSpi.reset();
    m_led.reset();
    m_sampleValve.reset();
    m_reagentPump.reset();
    m_stirBar.reset();
}

bool MeasurementCycle::init()
{
    // A second init must not find its own lines and channels still exported.
    Release();
    m_detectorSpi = std::make_unique<SPI>();
    m_led = std::make_unique<PWM>(Board::kEmitterPwmChannel, kLedFrequency, kLedDutyCycle);
    m_reagentPump = std::make_unique<StepperDriverMotor>(Board::kPumpPwmChannel);
    m_sampleValve = std::make_unique<ValvePWM>(Board::kValvePwmChannel, Board::kValveFrequency);
    m_stirBar = std::make_unique<StepperDriverBase>(Board::kStirBarPwmChannel);
    m_stirBar->InitEnable(Board::kStirBarEnable.port, Board::kStirBarEnable.pin);
    m_reagentPump->Init(Board::kPumpEnable.port, Board::kPumpEnable.pin, Board::kPumpDirection.port,
                        Board::kPumpDirection.pin);
    const Board::Line* limit = Board::kPumpCurrentLimit;
    m_reagentPump->InitCurrentLimitPins(limit[0].port, limit[0].pin, limit[1].port, limit[1].pin, limit[2].port,
                                        limit[2].pin, kPumpRunLevel);
    return m_stirBar != nullptr;
}

void MeasurementCycle::StopDevices()
{
    if (m_reagentPump)
    {
        m_reagentPump->Stop();
        m_reagentPump->Brake();
    }
    if (m_stirBar)
    {
        m_stirBar->Stop();
    }
    if (m_sampleValve)
    {
        m_sampleValve->ValveOff();
    }
    if (m_led)
    {
        m_led->Enable(false);
    }
}

bool MeasurementCycle::doPrime()
{
    if (!m_reagentPump || !m_sampleValve)
    {
        CycleTraceMissingDevice(162);
        return false;
    }
    CycleTraceResult(150, m_sampleValve->Init());
    CycleTraceResult(152, m_sampleValve->ValveOn(MeasurementCycle::kValveOpen));
    const bool moved = m_reagentPump->MoveAngle(kPrimeAngle, MeasurementCycle::kPumpDutyCycle, kPrimeMs, false);
    CycleTraceResult(158, m_sampleValve->ValveOff());
    return moved;
}

bool MeasurementCycle::findStartPosition(unsigned speed)
{
    return doFindStartPosition(m_reagentPump.get(), speed);
}

bool doFindStartPosition(StepperDriverMotor* motor, unsigned speed)
{
    HomeSensor sensor(Board::kHomeSensor.port, Board::kHomeSensor.pin);
    // Without its line the sensor is never at the stop position: the pump would turn for nothing, and
    // each poll would say so.
    if (motor == nullptr || speed == 0 || !sensor.IsValid())
    {
        return false;
    }
    float rate = static_cast<float>(speed) / kDegreesPerStep;
    if (rate > kHighestComputedRate)
    {
        rate = kFastestStepRate;
    }
    const int64_t leaveBoundMs = speed > kSlowestTimedSpeed ? 0 : 1000 * static_cast<int64_t>(kSlowestTimedSpeed / speed);

    motor->Start(MeasurementCycle::kPumpDutyCycle, rate, kPumpRunLevel);
    Trace("MeasurementCycle", "doFindStartPosition", __LINE__);
    const bool homed = ReachStopPosition(sensor) && LeaveStopPosition(sensor, leaveBoundMs) && Settle(sensor);
    motor->Stop();
    motor->Brake();
    return homed && sensor.IsActive();
}
