/*
 * Owns the five device systems of a measurement cycle, each a driver paired with the thread object
 * that drives it, and executes the cycle's steps on them. A step is first checked for its devices,
 * then runs either the LED adjustment or the device threads together; a monitored step then has
 * its readings evaluated and sent. The dark, reference and sample means stay in members, so those
 * steps must have run before transmittance, absorbance or concentration is asked for. The LED duty
 * cycle is shared too: the adjustment and the reference step rewrite it, and the emitter set-up
 * starts from it.
 */
#include "System/MeasurementEngine/MeasurementStepController.h"

#include <climits>
#include <cstdint>
#include <new>

#include "Drivers/Delay.h"
#include "Drivers/PWM.h"
#include "Drivers/SPI.h"
#include "Drivers/StepperDriverBase.h"
#include "Drivers/StepperDriverMotor.h"
#include "Drivers/ValvePWM.h"
#include "Frameworks/Configuration/MeasurementStep.h"
#include "Frameworks/Configuration/StepNames.h"
#include "Frameworks/Messaging/MeasurementStepDataMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Utilities/StepResults.h"
#include "Platform/BoardWiring.h"
#include "System/MeasurementEngine/DetectorProcessing.h"
#include "System/MeasurementEngine/EmitterProcessing.h"
#include "System/MeasurementEngine/MeasurementLEDController.h"
#include "System/MeasurementEngine/OpticalCalculation.h"
#include "System/MeasurementEngine/ReAgentDeliveryProcessing.h"
#include "System/MeasurementEngine/SampleDeliveryProcessing.h"
#include "System/MeasurementEngine/StirBarProcessing.h"

namespace
{
// The pump's initial current level.
constexpr int kReagentCurrentLevel = 7;
constexpr float kValveOpenDutyCycle = 100.0F;
constexpr float kPrimeDutyCycle = 50.0F;

void LogError(const char* text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::MeasurementEngine);
}

// Creates and configures a pump motor as the cycle and the homing need it. The set-up's own results do
// not stop it: a motor that failed to set up refuses its moves later.
std::unique_ptr<StepperDriverMotor> CreateReagentMotor()
{
    std::unique_ptr<StepperDriverMotor> motor(new (std::nothrow) StepperDriverMotor(Board::kPumpPwmChannel));
    if (motor != nullptr)
    {
        const Board::Line* limit = Board::kPumpCurrentLimit;
        motor->Init(Board::kPumpEnable.port, Board::kPumpEnable.pin, Board::kPumpDirection.port,
                    Board::kPumpDirection.pin);
        motor->InitCurrentLimitPins(limit[0].port, limit[0].pin, limit[1].port, limit[1].pin, limit[2].port,
                                    limit[2].pin, kReagentCurrentLevel);
    }
    return motor;
}

// Completes a device system with the driver built for it (null when that failed): creates the device
// thread object on the driver. On a failure it logs the text and keeps nothing. A driver that refused
// its channel, lines or device node is no driver: every operation on it would fail unseen.
template <typename Driver, typename Thread>
bool BuildSystem(std::unique_ptr<Driver> built, std::unique_ptr<Driver>& driver, std::unique_ptr<Thread>& thread,
                 const char* driverFailure, const char* threadFailure)
{
    // Until both objects exist they belong to this function alone, so a failure leaves the
    // caller's two pointers as they were. The initialize methods empty them beforehand, which
    // makes a failed set-up show as two null pointers.
    if (built == nullptr || !built->IsValid())
    {
        built.reset();
        LogError(driverFailure);
        return false;
    }
    std::unique_ptr<Thread> made(new (std::nothrow) Thread());
    if (made == nullptr)
    {
        built.reset();
        LogError(threadFailure);
        return false;
    }
    made->SetDevice(built.get());
    // Moving the owner does not move the driver itself, so the raw pointer given to the thread
    // object stays valid.
    driver = std::move(built);
    thread = std::move(made);
    return true;
}

// A device thread still recorded is joined before its object goes, and the driver only after it: the
// thread drives the driver to its end.
template <typename Driver, typename Thread>
void DestroySystem(std::unique_ptr<Driver>& driver, std::unique_ptr<Thread>& thread)
{
    if (thread != nullptr)
    {
        thread->Join();
        thread.reset();
    }
    driver.reset();
}

StdString DutyCycleText(const char* prefix, double duty, int adjustTime)
{
    StdString dutyText;
    dutyText.FromDouble(duty, "%f");
    StdString timeText;
    timeText.FromInt(adjustTime);
    // Joined, not formatted: the two percent signs stand in the text as they are.
    return StdString(prefix) + dutyText + "%% and LED Adjust Time = " + timeText + "ms";
}
}  // namespace

MeasurementStepController::MeasurementStepController() = default;

MeasurementStepController::~MeasurementStepController()
{
    DestroyAllSystems();
}

bool MeasurementStepController::InitializeDetectorSystem()
{
    // The old system goes before the new driver is constructed in the argument below; otherwise
    // two drivers for the same device would exist at once.
    DestroyDetectorSystem();
    return BuildSystem(std::unique_ptr<SPI>(new (std::nothrow) SPI()), m_detectorSpi, m_detector,
                       "MeasurementStepController::InitializeDetectorSystem  Unable to create detector System",
                       "MeasurementStepController::InitializeDetectorSystem  Unable to create detector Threading "
                       "System");
}

bool MeasurementStepController::InitializeEmitterSystem()
{
    DestroyEmitterSystem();
    // Negative values count as not set, while 0 is accepted for all three. The earlier emitter
    // system is already gone here, so a refusal leaves none.
    if (m_emitterChannel < 0 || m_dutyCycle < 0.0 || m_emitterFrequency < 0.0)
    {
        LogError("MeasurementStepController::InitializeEmitterSystem  initial values not set");
        return false;
    }
    // A channel beyond the 8-bit range is one the chip does not have, not a wrapped-around small one.
    const uint8_t channel = static_cast<uint8_t>(m_emitterChannel > 255 ? 255 : m_emitterChannel);
    // A setting of 300 reaches the driver as 255, where a plain cast would give 44. The duty cycle
    // is the current one, so a rebuilt emitter takes up what an adjustment or reference step has
    // changed.
    std::unique_ptr<PWM> pwm(new (std::nothrow)
                                 PWM(channel, static_cast<float>(m_emitterFrequency), static_cast<float>(m_dutyCycle)));
    return BuildSystem(std::move(pwm), m_emitterPwm, m_emitter,
                       "MeasurementStepController::InitializeEmitterSystem  Unable to create LED emitter System",
                       "MeasurementStepController::InitializeEmitterSystem  Unable to create LED emitter Threading "
                       "System");
}

bool MeasurementStepController::InitializeReAgentDeliverySystem()
{
    DestroyReAgentDeliverySystem();
    return BuildSystem(CreateReagentMotor(), m_reagentMotor, m_reagentDelivery,
                       "MeasurementStepController::InitializeReAgentDeliverySystem  Unable to create fluid delivery "
                       "motor",
                       "MeasurementStepController::InitializeReAgentDeliverySystem  Unable to create fluid delivery "
                       "Threading System");
}

bool MeasurementStepController::InitializeSampleDeliverySystem()
{
    DestroySampleDeliverySystem();
    std::unique_ptr<ValvePWM> valve(new (std::nothrow) ValvePWM(Board::kValvePwmChannel, Board::kValveFrequency));
    // A failed allocation is passed on as null and logged by BuildSystem; a failed Init has its
    // own text and ends here.
    if (valve != nullptr)
    {
        if (!valve->Init())
        {
            valve.reset();
            LogError("MeasurementStepController::InitializeSampleDeliverySystem  Unable to initialize sample "
                     "delivery motor");
            return false;
        }
        valve->SetHold(m_sampleSwitchDelay, static_cast<float>(m_sampleSwitchDutyCycle));
    }
    return BuildSystem(std::move(valve), m_sampleValve, m_sampleDelivery,
                       "MeasurementStepController::InitializeSampleDeliverySystem  Unable to create sample delivery "
                       "motor",
                       "MeasurementStepController::InitializeSampleDeliverySystem  Unable to create sample delivery "
                       "Threading System");
}

bool MeasurementStepController::InitializeStirBarSystem()
{
    DestroyStirBarSystem();
    std::unique_ptr<StepperDriverBase> motor(new (std::nothrow) StepperDriverBase(Board::kStirBarPwmChannel));
    if (motor != nullptr)
    {
        motor->InitEnable(Board::kStirBarEnable.port, Board::kStirBarEnable.pin);
    }
    return BuildSystem(std::move(motor), m_stirBarMotor, m_stirBar,
                       "MeasurementStepController::InitializeStirBarSystem  Unable to create stirbar motor",
                       "MeasurementStepController::InitializeStirBarSystem  Unable to create stirbar Threading System");
}

bool MeasurementStepController::InitializeAllSystems()
{
    // Stops at the first system that fails, in this order: the ones before it stay built and the
    // ones after it are not touched. After a failure some systems may therefore be new and others
    // missing or left from an earlier set-up.
    return InitializeDetectorSystem() && InitializeEmitterSystem() && InitializeReAgentDeliverySystem() &&
           InitializeSampleDeliverySystem() && InitializeStirBarSystem();
}

void MeasurementStepController::DestroyDetectorSystem()
{
    DestroySystem(m_detectorSpi, m_detector);
}

void MeasurementStepController::DestroyEmitterSystem()
{
    DestroySystem(m_emitterPwm, m_emitter);
}

void MeasurementStepController::DestroyReAgentDeliverySystem()
{
    DestroySystem(m_reagentMotor, m_reagentDelivery);
}

void MeasurementStepController::DestroySampleDeliverySystem()
{
    DestroySystem(m_sampleValve, m_sampleDelivery);
}

void MeasurementStepController::DestroyStirBarSystem()
{
    DestroySystem(m_stirBarMotor, m_stirBar);
}

void MeasurementStepController::DestroyAllSystems()
{
    DestroyDetectorSystem();
    DestroyEmitterSystem();
    DestroyReAgentDeliverySystem();
    DestroySampleDeliverySystem();
    DestroyStirBarSystem();
}

// Works through a table of need, presence and name, and returns the first needed device that is
// missing, or null when the step can run. An ordinary step with monitor and stirring off and motor
// speed 0 needs just the emitter and the valve; an adjustment step with the monitor off needs
// nothing. The name is a string literal, so it outlives the local table.
const char* MeasurementStepController::MissingDevice(const MeasurementStep& step) const
{
    const bool adjustment = step.GetStepIndex() == kLEDAdjustmentStepIndex;
    // The LED adjustment drives only the emitter and the detector, and those only when it measures.
    const struct
    {
        bool needed;
        bool built;
        const char* name;
    } devices[] = {
        {step.GetADCMonitorOn(), m_detector != nullptr, "detector"},
        {!adjustment || step.GetADCMonitorOn(), m_emitter != nullptr, "LED emitter"},
        {!adjustment, m_sampleDelivery != nullptr, "sample valve"},
        {!adjustment && step.GetMotorSpeed() != 0, m_reagentDelivery != nullptr, "reagent pump"},
        {!adjustment && step.GetStirringOn(), m_stirBar != nullptr, "stir bar"},
    };
    for (const auto& device : devices)
    {
        if (device.needed && !device.built)
        {
            return device.name;
        }
    }
    return nullptr;
}

// False tells the caller that the step gave no result: no step was passed, a device is missing or
// the driver waits were stopped.
bool MeasurementStepController::ExecuteStep(MeasurementStep* step)
{
    if (step == nullptr)
    {
        return false;
    }
    // A step without a device it needs would measure nothing real: in the dark, without sample or
    // reagent. It fails, and with it the cycle, so that no result comes from it.
    if (const char* device = MissingDevice(*step))
    {
        const int index = step->GetStepIndex();
        StdString text;
        text.Format("MeasurementStepController::ExecuteStep  Unable to execute step %d \"%s\": its %s is not set up",
                    index, GetStepName(index).c_str(), device);
        LogError(text.c_str());
        return false;
    }
    MessageController::SendMeasurementStatus("Executing " + GetStepDescription(step->GetStepIndex()) + " Step");
    if (m_detector != nullptr)
    {
        m_detector->ResetReadCounts();
    }
    if (step->GetStepIndex() == kLEDAdjustmentStepIndex)
    {
        RunLEDAdjustment(step);
    }
    else
    {
        RunDeviceThreads(step);
    }
    // The driver waits were stopped (a reset, the end of the program): the step was cut short, so what
    // its devices gave is no step's, and the cycle goes no further.
    if (DelaysStopped())
    {
        return false;
    }
    // The threads started for the step are joined by now, so the readings are complete. Statistics
    // and results both draw on the detector object and must come before the next step uses it
    // again.
    if (step->GetADCMonitorOn())
    {
        if (m_detector != nullptr)
        {
            m_detector->ReportDeadDetector(*step);
        }
        UpdateStatistics(step);
        SendStepResults(step);
    }
    return true;
}

void MeasurementStepController::RunLEDAdjustment(MeasurementStep* step)
{
    if (m_detector != nullptr)
    {
        m_detector->SetStep(step);
    }
    if (m_emitter != nullptr)
    {
        m_emitter->SetStep(step);
    }
    // The controller lives for this step only and borrows the detector and the emitter, which stay
    // owned by this class. Once started, it must be joined before it is destroyed at the end of
    // the method.
    std::unique_ptr<MeasurementLEDController> adjustment(new (std::nothrow) MeasurementLEDController());
    if (adjustment != nullptr)
    {
        adjustment->SetDetector(m_detector.get());
        adjustment->SetEmitter(m_emitter.get());
        adjustment->SetDarkMean(m_darkMean);
        adjustment->SetDutyCycle(m_dutyCycle);
        adjustment->SetTargetLevel(m_detectorOutputLevel);
        adjustment->SetDeviation(m_detectorOutputLevelDev);
        adjustment->SetAdjustStep(m_dutyCycleAdjustStep);
        adjustment->SetSettleTime(m_ledSettleTime);
        adjustment->SetStep(step);
        if (adjustment->Start())
        {
            adjustment->Join();
            // Cut short: the step reports nothing, and the duty stays as it was.
            if (DelaysStopped())
            {
                return;
            }
            // The duty found is kept because UpdateStatistics later takes it as the duty at which
            // the reference was measured.
            m_dutyCycle = adjustment->GetDutyCycle();
            m_ledAdjustTime = adjustment->GetTotalTime();
        }
        else
        {
            m_ledAdjustTime = 0;
        }
    }
    MessageController::SendMeasurementStatus(
        DutyCycleText("LED Adjustment Results: LED DutyCycle = ", m_dutyCycle, m_ledAdjustTime));
}

void MeasurementStepController::RunDeviceThreads(MeasurementStep* step)
{
    // Every device the step needs exists; one it does not need may be missing.
    StepDeviceThread* const threads[] = {m_detector.get(), m_emitter.get(), m_sampleDelivery.get(),
                                         m_reagentDelivery.get(), m_stirBar.get()};
    // Three separate passes: each thread has its step before the first one starts, and all are
    // started before any is waited for. Joining inside the start loop would run the devices one
    // after another, and the detector, first in the list, would read before the LED, the valve and
    // the pump had begun. The step lasts as long as its slowest thread.
    for (StepDeviceThread* thread : threads)
    {
        if (thread != nullptr)
        {
            thread->SetStep(step);
        }
    }
    for (StepDeviceThread* thread : threads)
    {
        if (thread != nullptr)
        {
            thread->Start();
        }
    }
    for (StepDeviceThread* thread : threads)
    {
        if (thread != nullptr)
        {
            thread->Join();
        }
    }
}

void MeasurementStepController::UpdateStatistics(MeasurementStep* step)
{
    // Without a detector object there are no readings, and statistics over no readings are 0.
    DetectorProcessing empty;
    // ExecuteStep turns away a monitored step that lacks its detector, so the empty object is only
    // a fallback; it also keeps the cases below free of null checks.
    DetectorProcessing& detector = (m_detector != nullptr) ? *m_detector : empty;
    switch (step->GetStepIndex())
    {
    case kDarkCountStepIndex:
        m_darkMean = detector.CalculateTrimmedMean(static_cast<unsigned>(m_darkHighReject),
                                                   static_cast<unsigned>(m_darkLowReject));
        m_darkDeviation = detector.CalculateTrimmedStandardDeviation(static_cast<unsigned>(m_darkHighReject),
                                                                     static_cast<unsigned>(m_darkLowReject));
        break;
    // The estimate subtracts the dark mean, so the dark step has to come first. With dark 100000,
    // reference 2500000, duty 60 and target 2000000 the new duty is 1900000 * 60 / 2400000 = 47.5.
    // It is only stored here, not passed to the emitter: the sample must be measured in the same
    // light as the reference it is compared with.
    case kReferenceStepIndex:
        m_referenceMean = detector.CalculateTrimmedMean(static_cast<unsigned>(m_refHighReject),
                                                        static_cast<unsigned>(m_refLowReject));
        m_referenceDeviation = detector.CalculateStandardDeviation();
        // The start duty of the next cycle.
        m_dutyCycle =
            MeasurementLEDController::EstimateDutyCycle(m_referenceMean, m_dutyCycle, m_darkMean, m_detectorOutputLevel);
        break;
    case kReactedSampleStepIndex:
        m_sampleMean = detector.CalculateTrimmedMean(static_cast<unsigned>(m_sampleHighReject),
                                                     static_cast<unsigned>(m_sampleLowReject));
        m_sampleDeviation = detector.CalculateTrimmedStandardDeviation(static_cast<unsigned>(m_sampleHighReject),
                                                                       static_cast<unsigned>(m_sampleLowReject));
        break;
    // Other steps, the LED adjustment among them, leave the statistics alone, although their
    // readings are still sent when monitored.
    default:
        break;
    }
}

void MeasurementStepController::SendStepResults(MeasurementStep* step)
{
    auto message = std::make_unique<MeasurementStepDataMessage>();
    StepResults results;
    results.SetStep(*step);
    results.SetReadings(GetDetectorReadings());
    message->SetStepResults(&results);
    MessageController::SendMessage(std::move(message), Controller::MeasurementEngine);
}

std::vector<DetectorInformation> MeasurementStepController::GetDetectorReadings() const
{
    if (m_detector == nullptr)
    {
        return {};
    }
    return m_detector->GetReadings();
}

// Drives the valve and the pump through their drivers directly and leaves the thread objects idle.
// Systems that existed before are replaced and then destroyed, so both have to be initialized
// again before a step that needs them.
bool MeasurementStepController::PrimeReagentLine()
{
    bool result = false;
    if (InitializeReAgentDeliverySystem() && InitializeSampleDeliverySystem())
    {
        // One revolution per second; a count of 0 or less is a move the motor refuses.
        const int revolutions = m_primeCycleCount > 0 ? m_primeCycleCount : 0;
        // A count of 3 gives 1080 degrees in 3000 ms. With a 32-bit unsigned, a count above
        // 4294967 would wrap in the product, so the time is held at its maximum instead.
        const unsigned milliseconds =
            revolutions > static_cast<int>(UINT_MAX / 1000U) ? UINT_MAX : static_cast<unsigned>(revolutions) * 1000U;
        // The valve stays open from before the move call until it has returned, and it is closed
        // whether or not the move succeeded.
        m_sampleValve->ValveOn(kValveOpenDutyCycle);
        result = m_reagentMotor->MoveAngle(static_cast<float>(revolutions * 360.0), kPrimeDutyCycle, milliseconds,
                                           false);
        m_sampleValve->ValveOff();
    }
    // Reached on failure too: a half-built pair is cleared here, and destroying a missing system
    // does nothing.
    DestroyReAgentDeliverySystem();
    DestroySampleDeliverySystem();
    return result;
}

bool MeasurementStepController::FindHomePosition()
{
    // BuildSystem sets the motor and the thread object together, so a missing motor means that
    // both are missing. They are then made for this search only and destroyed at the end; a pair
    // already in place is used and kept.
    bool madeHere = false;
    if (m_reagentMotor == nullptr)
    {
        m_reagentMotor = CreateReagentMotor();
        m_reagentDelivery.reset(new (std::nothrow) ReAgentDeliveryProcessing());
        madeHere = true;
    }
    bool result = false;
    if (m_reagentMotor != nullptr && m_reagentDelivery != nullptr)
    {
        m_reagentDelivery->SetDevice(m_reagentMotor.get());
        result = m_reagentDelivery->FindHomePosition(m_findHomeSpeed);
    }
    if (madeHere)
    {
        DestroyReAgentDeliverySystem();
    }
    return result;
}

// Each of the three results is computed anew from the one before it, down to the stored means, so
// a step that replaces a mean changes all of them at once.
double MeasurementStepController::CalculateTransmittance() const
{
    return OpticalCalculation::Transmittance(m_darkMean, m_referenceMean, m_sampleMean);
}

double MeasurementStepController::CalculateAbsorbance() const
{
    return OpticalCalculation::Absorbance(CalculateTransmittance());
}

double MeasurementStepController::CalculateConcentration() const
{
    return OpticalCalculation::Concentration(m_cellConstant, CalculateAbsorbance());
}
