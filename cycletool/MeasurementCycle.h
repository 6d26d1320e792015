#ifndef CYCLETOOL_MEASUREMENTCYCLE_H
#define CYCLETOOL_MEASUREMENTCYCLE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PWM;
class SPI;
class StepperDriverBase;
class StepperDriverMotor;
class ValvePWM;

// What one state's device threads are given: the state's fields, the readings vector (only the
// detector thread appends to it) and the cycle's devices, borrowed. Lives on the step request's stack
// until every thread has been joined.
struct StepThreadData
{
    float m_motorAngle = 0.0f;
    uint32_t m_motorSpeed = 0;
    bool m_findStartPosition = false;
    uint32_t m_durationMs = 0;
    bool m_ledOn = false;
    bool m_stirringOn = false;
    bool m_srdvOn = false;
    bool m_adcMonitorOn = false;
    bool m_sampleValveOn = false;
    std::string m_description;
    std::vector<float>* m_readings = nullptr;
    StepperDriverBase* m_stirBar = nullptr;
    StepperDriverMotor* m_reagentPump = nullptr;
    PWM* m_led = nullptr;
    SPI* m_detectorSpi = nullptr;
    ValvePWM* m_sampleValve = nullptr;
};

// The cycle tool's five devices for the whole run, and the three mean detector readings carried from
// state to state. Set-up, priming and the first homing run on the main thread; during a step request
// each device is used by one device thread only.
class MeasurementCycle
{
public:
    // The step flags: which device did its part in a step request.
    enum StepFlag
    {
        StirBarFlag,
        ReagentPumpFlag,
        LedFlag,
        AdcMonitorFlag,
        SrdvFlag,
        SampleValveFlag,
        StepFlags,
    };
    // Every move and homing of the pump; the valve opens fully.
    static constexpr float kPumpDutyCycle = 50.0f;
    static constexpr float kValveOpen = 100.0f;

    MeasurementCycle();
    // Releases the devices: bus closed, channels off, lines unexported.
    ~MeasurementCycle();
    MeasurementCycle(const MeasurementCycle&) = delete;
    MeasurementCycle& operator=(const MeasurementCycle&) = delete;

    // Creates and wires the devices, the LED lit at 30 %. A driver that fails to claim its lines fails
    // later, in its own operations, with its own message.
    bool init();
    // Opens the valve, turns the pump two revolutions in two seconds, closes the valve; the move's result.
    bool doPrime();
    bool findStartPosition(unsigned speed);
    // What the end of a state leaves, for a run that is stopped: the pump stopped and braked, the stir
    // bar, the valve and the LED off.
    void StopDevices();

    // Carries out one state with one thread per device that acts, and returns when all have ended.
    // flags[i] (i below count) ends true for each device that did its part (see StepFlag).
    void doStepRequest(float angle, uint32_t speed, bool findStart, uint32_t durationMs, bool ledOn, bool stirringOn,
                       bool srdv, bool adcMonitorOn, bool sampleValveOn, const std::string& description, bool* flags,
                       size_t count);

    float getDarkAverage() const { return m_darkAverage; }
    float getReferenceAverage() const { return m_referenceAverage; }
    float getSampleAverage() const { return m_sampleAverage; }

private:
    void Release();
    void StoreMean(const std::string& description, const std::vector<float>& readings);

    float m_darkAverage = 0.0f;
    float m_referenceAverage = 0.0f;
    float m_sampleAverage = 0.0f;
    std::unique_ptr<StepperDriverBase> m_stirBar;
    std::unique_ptr<StepperDriverMotor> m_reagentPump;
    std::unique_ptr<ValvePWM> m_sampleValve;
    std::unique_ptr<PWM> m_led;
    std::unique_ptr<SPI> m_detectorSpi;
};

// Homes the pump at speed degrees per second (never 0): runs it to the home sensor's stop position,
// off it again, and lets the sensor settle; the motor is stopped and braked on every path. Busy-polls
// the sensor, so it keeps one processor busy while it runs.
bool doFindStartPosition(StepperDriverMotor* motor, unsigned speed);

// The device threads' bodies; each returns its status.
bool doReagentDeliveryThread(StepThreadData* data);
bool doLEDThread(StepThreadData* data);
bool doSampleValveThread(StepThreadData* data);
bool doStirringThread(StepThreadData* data);
bool doADCMonitorThread(StepThreadData* data);

// How long the pump turns for angle at speed, in ms, at most cap; 0 for speed 0 or an angle below 1.
unsigned calculateMotorTurnTime(float angle, unsigned cap, unsigned speed);
// The readings' sum, added in order in single precision, over their number; not for an empty set.
float MeanOfReadings(const std::vector<float>& readings);
// The angle forward from from to to, through the next full turn when to lies behind.
float getForwardAngle(float from, float to);

// The detector's converter.
enum class ConverterReply
{
    Code,    // a 25-bit code
    NoData,  // the converter answered with its command: nothing new
    Failed,  // the bus refused the command or the reply, or the wait was cut: no reading at all
};
// The command word of a channel: 0xA080 with the channel in the upper byte for 0-199, else 0xA0C0.
uint16_t ConverterCommand(int channel);
ConverterReply DecodeConverterReply(uint16_t command, uint16_t first, uint16_t second, uint32_t& code);
// The signed reading of a 25-bit code (bit 24 is the offset bit).
int ConverterValue(uint32_t code);
// One conversion: the command, 250 ms for the conversion, the two-word reply.
ConverterReply readADC(int channel, SPI* device, uint32_t& code);
// Channel 0's reading; no new data gives the previous reading. False when there is no reading.
bool readADCValue(SPI* device, float& value);
// The same, telling a new code from the previous reading given again.
ConverterReply ReadDetectorValue(SPI* device, float& value);

#endif
