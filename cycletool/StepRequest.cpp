// One state of the run: a thread per device that acts, the detector's readings and their rows.
#include <pthread.h>
#include <time.h>

#include <cstdint>

#include "Drivers/Delay.h"
#include "Drivers/PWM.h"
#include "Drivers/SPI.h"
#include "Drivers/StepperDriverMotor.h"
#include "Platform/Platform.h"
#include "cycletool/CycleTrace.h"
#include "cycletool/DataLog.h"
#include "cycletool/MeasurementCycle.h"
#include "cycletool/Trace.h"
#include "cycletool/ValvePWM.h"

namespace
{
const float kStirDutyCycle = 50.0f;
const float kStirFrequency = 640.0f;
const float kFullTurn = 360.0f;

const unsigned kConversionMs = 250;
// No further reading once less than this is left of the state.
const float kLastReadingMarginMs = 100.0f;
// A card that is present but whose day file will not open is tried again after each further reading,
// this long past the state's duration; then the rows are dropped: the state must end.
const float kDayFileRetryMs = 1000.0f;

const char* const kDarkState = "Dark Count Measurement";
const char* const kReferenceState = "Reference Optical Measurement";
const char* const kSampleState = "Reacted Sample Optical Measurement";

// Where the previous pump move ended; 0 after a successful homing. Only the pump thread uses it, one
// step request at a time.
float g_lastAngle = 0.0f;
// What a read gives when the converter has nothing new. Only the detector thread uses it.
int g_previousValue = 0;

using ThreadBody = bool (*)(StepThreadData*);

template <ThreadBody Body>
void* RunThread(void* argument)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(Body(static_cast<StepThreadData*>(argument)) ? 1 : 0));
}

// The step's threads by step flag; joined in the order below.
class StepThreads
{
public:
    template <ThreadBody Body>
    bool Start(int flag, StepThreadData* data)
    {
        m_started[flag] = pthread_create(&m_threads[flag], nullptr, RunThread<Body>, data) == 0;
        m_count += m_started[flag] ? 1 : 0;
        return m_started[flag];
    }
    bool Started(int flag) const { return m_started[flag]; }
    size_t Count() const { return m_count; }

    // The thread's status; false for a thread that did not start.
    bool Join(int flag)
    {
        if (!m_started[flag])
        {
            return false;
        }
        void* status = nullptr;
        m_started[flag] = false;
        return pthread_join(m_threads[flag], &status) == 0 && status != nullptr;
    }

private:
    pthread_t m_threads[MeasurementCycle::StepFlags] = {};
    bool m_started[MeasurementCycle::StepFlags] = {};
    size_t m_count = 0;
};

float ElapsedMs(const struct timespec& from, const struct timespec& to)
{
    return static_cast<float>((to.tv_sec - from.tv_sec) * 1000) + static_cast<float>(to.tv_nsec - from.tv_nsec) / 1000000.0f;
}

// Appends the rows to the day file of when; false when the file cannot be opened. Rows that did not
// reach it are said on stderr.
bool WriteRows(const std::vector<std::string>& rows, const struct tm& when, const std::string& description)
{
    bool opened = false;
    const size_t lost = AppendRows(DayFilePath(when), rows, opened);
    if (opened && lost > 0)
    {
        ReportLostRows(lost, rows.size(), description);
    }
    return opened;
}
}  // namespace

void MeasurementCycle::doStepRequest(float angle, uint32_t speed, bool findStart, uint32_t durationMs, bool ledOn,
                                     bool stirringOn, bool srdv, bool adcMonitorOn, bool sampleValveOn,
                                     const std::string& description, bool* flags, size_t count)
{
    auto setFlag = [flags, count](int flag, bool value) {
        if (flags != nullptr && static_cast<size_t>(flag) < count)
        {
            flags[flag] = value;
        }
    };
    std::vector<float> readings;
    StepThreadData data;
    data.m_motorAngle = angle;
    data.m_motorSpeed = speed;
    data.m_findStartPosition = findStart;
    data.m_durationMs = durationMs;
    data.m_ledOn = ledOn;
    data.m_stirringOn = stirringOn;
    data.m_srdvOn = srdv;
    data.m_adcMonitorOn = adcMonitorOn;
    data.m_sampleValveOn = sampleValveOn;
    data.m_description = description;
    data.m_readings = &readings;
    data.m_stirBar = m_stirBar.get();
    data.m_reagentPump = m_reagentPump.get();
    data.m_led = m_led.get();
    data.m_detectorSpi = m_detectorSpi.get();
    data.m_sampleValve = m_sampleValve.get();

    StepThreads threads;
    if (speed != 0)
    {
        threads.Start<doReagentDeliveryThread>(ReagentPumpFlag, &data);
    }
    else
    {
        setFlag(ReagentPumpFlag, true);
    }
    Trace("MeasurementCycle", "doStepRequest", __LINE__);
    threads.Start<doLEDThread>(LedFlag, &data);
    if (threads.Start<doSampleValveThread>(SampleValveFlag, &data))
    {
        CycleTraceElements(451, threads.Count());
    }
    if (stirringOn)
    {
        threads.Start<doStirringThread>(StirBarFlag, &data);
    }
    else
    {
        setFlag(StirBarFlag, true);
    }
    setFlag(SrdvFlag, true);
    const bool lastStarted = threads.Started(stirringOn ? StirBarFlag : SampleValveFlag);
    const bool monitored = adcMonitorOn && lastStarted && threads.Start<doADCMonitorThread>(AdcMonitorFlag, &data);
    if (!adcMonitorOn || !lastStarted)
    {
        setFlag(AdcMonitorFlag, true);
    }

    // A thread asked for that did not start leaves its flag false.
    if (stirringOn)
    {
        setFlag(StirBarFlag, threads.Join(StirBarFlag));
    }
    setFlag(SampleValveFlag, threads.Join(SampleValveFlag));
    if (adcMonitorOn && lastStarted)
    {
        setFlag(AdcMonitorFlag, threads.Join(AdcMonitorFlag));
    }
    if (monitored)
    {
        StoreMean(description, readings);
    }
    setFlag(LedFlag, threads.Join(LedFlag));
    if (speed != 0)
    {
        setFlag(ReagentPumpFlag, threads.Join(ReagentPumpFlag));
    }
}

void MeasurementCycle::StoreMean(const std::string& description, const std::vector<float>& readings)
{
    // A state without readings has no mean: the last one stands.
    if (readings.empty())
    {
        return;
    }
    const float mean = MeanOfReadings(readings);
    if (description == kDarkState)
    {
        m_darkAverage = mean;
    }
    else if (description == kReferenceState)
    {
        m_referenceAverage = mean;
    }
    else if (description == kSampleState)
    {
        m_sampleAverage = mean;
    }
}

bool doLEDThread(StepThreadData* data)
{
    if (data == nullptr || data->m_led == nullptr)
    {
        return false;
    }
    // Only the enable changes: the LED keeps the frequency and duty cycle of the set-up.
    const bool enabled = data->m_led->IsEnabled();
    if (data->m_ledOn != enabled)
    {
        data->m_led->Enable(data->m_ledOn);
    }
    return true;
}

bool doSampleValveThread(StepThreadData* data)
{
    if (data == nullptr)
    {
        return false;
    }
    ValvePWM* valve = data->m_sampleValve;
    if (data->m_sampleValveOn)
    {
        const bool opened = valve != nullptr && valve->ValveOn(MeasurementCycle::kValveOpen);
        CycleTraceResult(1091, opened);
        return opened;
    }
    const bool closed = valve != nullptr && valve->ValveOff();
    CycleTraceResult(1096, closed);
    return closed;
}

bool doStirringThread(StepThreadData* data)
{
    if (data != nullptr && data->m_stirBar != nullptr)
    {
        data->m_stirBar->Run(kStirDutyCycle, kStirFrequency, data->m_durationMs, false);
    }
    return true;
}

bool doReagentDeliveryThread(StepThreadData* data)
{
    Trace("MeasurementCycle", "doReagentDeliveryThread", __LINE__);
    if (data == nullptr || data->m_reagentPump == nullptr || data->m_motorSpeed == 0)
    {
        return false;
    }
    // From the state's angle, not from the step actually turned.
    const unsigned turnMs = calculateMotorTurnTime(data->m_motorAngle, data->m_durationMs, data->m_motorSpeed);
    Trace("MeasurementCycle", "doReagentDeliveryThread", __LINE__);
    if (turnMs == 0)
    {
        return false;
    }
    if (data->m_findStartPosition)
    {
        Trace("MeasurementCycle", "doReagentDeliveryThread", __LINE__);
        const bool homed = doFindStartPosition(data->m_reagentPump, data->m_motorSpeed);
        if (homed)
        {
            g_lastAngle = 0.0f;
        }
        return homed;
    }
    // The pump turns forwards only: a smaller angle than the last is reached through the next turn.
    const float step = getForwardAngle(g_lastAngle, data->m_motorAngle);
    g_lastAngle = data->m_motorAngle;
    Trace("MeasurementCycle", "doReagentDeliveryThread", __LINE__);
    return data->m_reagentPump->MoveAngle(step, MeasurementCycle::kPumpDutyCycle, turnMs, false);
}

bool doADCMonitorThread(StepThreadData* data)
{
    if (data == nullptr || data->m_detectorSpi == nullptr || data->m_readings == nullptr)
    {
        return false;
    }
    // The state's time on the monotonic clock (a time set meanwhile must not stretch the state); the
    // rows carry the local time.
    struct timespec start = {0, 0};
    Platform::Get().ClockGetTime(CLOCK_MONOTONIC, &start);
    const float durationMs = static_cast<float>(data->m_durationMs);
    const std::string& description = data->m_description;
    std::vector<std::string> rows;
    struct tm when{};
    // A converter that gave no new code in the whole state made none of its readings: they are the
    // previous value over and over, and the state did not measure.
    bool measured = false;
    for (;;)
    {
        float value = 0.0f;
        const ConverterReply reply = ReadDetectorValue(data->m_detectorSpi, value);
        if (reply == ConverterReply::Failed)
        {
            // The readings taken so far are real; keep them, then report the fault (or the stop).
            if (measured && !WriteRows(rows, when, description) && DataLog::is_sd_card_present())
            {
                ReportLostRows(rows.size(), rows.size(), description);
            }
            return false;
        }
        measured = measured || reply == ConverterReply::Code;
        data->m_readings->push_back(value);
        when = LocalTimeNow();
        rows.push_back(DetectorRow(when, value, description));
        struct timespec now = {0, 0};
        Platform::Get().ClockGetTime(CLOCK_MONOTONIC, &now);

        const float elapsed = ElapsedMs(start, now);
        if (durationMs >= elapsed + kLastReadingMarginMs)
        {
            continue;
        }
        if (!measured)
        {
            return false;
        }
        if (WriteRows(rows, when, description))
        {
            return true;
        }
        // Without a card there is nothing to wait for, and nothing to say: the status lines show it.
        if (!DataLog::is_sd_card_present())
        {
            return true;
        }
        if (elapsed >= durationMs + kDayFileRetryMs || DelaysStopped())
        {
            ReportLostRows(rows.size(), rows.size(), description);
            return true;
        }
    }
}

unsigned calculateMotorTurnTime(float angle, unsigned cap, unsigned speed)
{
    if (speed == 0 || !(angle >= 1.0f))
    {
        return 0;
    }
    const float fspeed = static_cast<float>(speed);
    // The angle's whole degrees against the speed; exact in double.
    const float ms = static_cast<double>(angle) < static_cast<double>(speed) ? 1000.0f / (fspeed / angle)
                                                                              : (angle / fspeed) * 1000.0f;
    if (!(static_cast<double>(ms) < static_cast<double>(cap)))
    {
        return cap;
    }
    return static_cast<unsigned>(ms);
}

float MeanOfReadings(const std::vector<float>& readings)
{
    float sum = 0.0f;
    for (float reading : readings)
    {
        sum += reading;
    }
    return sum / static_cast<float>(readings.size());
}

float getForwardAngle(float from, float to)
{
    return (to < from ? to + kFullTurn : to) - from;
}

uint16_t ConverterCommand(int channel)
{
    return channel >= 0 && channel <= 199 ? static_cast<uint16_t>(0xA080 | (channel * 256)) : 0xA0C0;
}

ConverterReply DecodeConverterReply(uint16_t command, uint16_t first, uint16_t second, uint32_t& code)
{
    const uint32_t reply = static_cast<uint32_t>(first) * 65536u + second;
    if (reply == static_cast<uint32_t>(command) << 16)
    {
        return ConverterReply::NoData;
    }
    code = (reply >> 5) % (1u << 25);
    return ConverterReply::Code;
}

int ConverterValue(uint32_t code)
{
    return static_cast<int>(code & 0x1FFFFFFu) - (1 << 24);
}

ConverterReply readADC(int channel, SPI* device, uint32_t& code)
{
    const uint16_t command = ConverterCommand(channel);
    uint16_t buffer[2] = {command, 0};
    // A device whose set-up failed may still hold its descriptor; what comes through it is no reading.
    if (device == nullptr || !device->IsValid() || !device->Write(buffer, sizeof(buffer[0])))
    {
        return ConverterReply::Failed;
    }
    // A stop of the program cuts the conversion's time short: what the converter has then is no reading.
    if (!Delay(kConversionMs, false))
    {
        return ConverterReply::Failed;
    }
    buffer[0] = 0;
    buffer[1] = 0;
    // A failed read must not pass for the code 0, a reading of -2^24.
    if (!device->Read(buffer, sizeof(buffer)))
    {
        return ConverterReply::Failed;
    }
    return DecodeConverterReply(command, buffer[0], buffer[1], code);
}

ConverterReply ReadDetectorValue(SPI* device, float& value)
{
    uint32_t code = 0;
    const ConverterReply reply = readADC(0, device, code);
    if (reply == ConverterReply::Failed)
    {
        return reply;
    }
    if (reply == ConverterReply::Code)
    {
        g_previousValue = ConverterValue(code);
    }
    value = static_cast<float>(g_previousValue);
    return reply;
}

bool readADCValue(SPI* device, float& value)
{
    return ReadDetectorValue(device, value) != ConverterReply::Failed;
}
