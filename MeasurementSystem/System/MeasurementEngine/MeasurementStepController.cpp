#include "System/MeasurementEngine/MeasurementStepController.h"

#include <climits>
#include <cstdint>
#include <new>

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
#include "System/MeasurementEngine/DetectorProcessing.h"
#include "System/MeasurementEngine/EmitterProcessing.h"
#include "System/MeasurementEngine/MeasurementLEDController.h"
#include "System/MeasurementEngine/OpticalCalculation.h"
#include "System/MeasurementEngine/ReAgentDeliveryProcessing.h"
#include "System/MeasurementEngine/SampleDeliveryProcessing.h"
#include "System/MeasurementEngine/StirBarProcessing.h"

namespace
{
// Wiring of the cycle's devices: ports 0-3 are A-D.
constexpr int kPortA = 0;
constexpr int kPortB = 1;
constexpr int kReagentPwmChannel = 1;
constexpr int kReagentEnablePin = 2;
constexpr int kReagentDirectionPin = 3;
constexpr int kReagentCurrentLimitPins[3] = {4, 5, 6};
constexpr int kReagentCurrentLevel = 7;
constexpr int kStirBarPwmChannel = 2;
constexpr int kStirBarEnablePin = 15;
constexpr int kValvePwmChannel = 3;
constexpr int kValveFrequency = 1000;
constexpr float kValveOpenDutyCycle = 100.0F;
constexpr float kPrimeDutyCycle = 50.0F;

void LogError(const char* text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::MeasurementEngine);
}

// Creates and configures a pump motor as the cycle and the homing need it. The set-up's own results do
// not stop it: a motor that failed to set up refuses its moves later.
StepperDriverMotor* CreateReagentMotor()
{
    StepperDriverMotor* motor = new (std::nothrow) StepperDriverMotor(kReagentPwmChannel);
    if (motor != nullptr)
    {
        motor->Init(kPortA, kReagentEnablePin, kPortA, kReagentDirectionPin);
        motor->InitCurrentLimitPins(kPortA, kReagentCurrentLimitPins[0], kPortA, kReagentCurrentLimitPins[1], kPortA,
                                    kReagentCurrentLimitPins[2], kReagentCurrentLevel);
    }
    return motor;
}

// A device thread still recorded is joined before its object goes: its driver goes with it.
template <typename Thread>
void DeleteThreadObject(Thread*& thread)
{
    if (thread != nullptr)
    {
        thread->Join();
        delete thread;
        thread = nullptr;
    }
}

template <typename Driver>
void DeleteDriver(Driver*& driver)
{
    delete driver;
    driver = nullptr;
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

MeasurementStepController::~MeasurementStepController()
{
    DestroyAllSystems();
}

bool MeasurementStepController::InitializeDetectorSystem()
{
    DestroyDetectorSystem();
    m_detectorSpi = new (std::nothrow) SPI();
    if (m_detectorSpi == nullptr)
    {
        LogError("MeasurementStepController::InitializeDetectorSystem  Unable to create detector System");
        return false;
    }
    m_detector = new (std::nothrow) DetectorProcessing();
    if (m_detector == nullptr)
    {
        DeleteDriver(m_detectorSpi);
        LogError("MeasurementStepController::InitializeDetectorSystem  Unable to create detector Threading System");
        return false;
    }
    m_detector->SetDevice(m_detectorSpi);
    return true;
}

bool MeasurementStepController::InitializeEmitterSystem()
{
    DestroyEmitterSystem();
    if (m_emitterChannel < 0 || m_dutyCycle < 0.0 || m_emitterFrequency < 0.0)
    {
        LogError("MeasurementStepController::InitializeEmitterSystem  initial values not set");
        return false;
    }
    // A channel beyond the 8-bit range is one the chip does not have, not a wrapped-around small one.
    const uint8_t channel = static_cast<uint8_t>(m_emitterChannel > 255 ? 255 : m_emitterChannel);
    m_emitterPwm = new (std::nothrow)
        PWM(channel, static_cast<float>(m_emitterFrequency), static_cast<float>(m_dutyCycle));
    if (m_emitterPwm == nullptr)
    {
        LogError("MeasurementStepController::InitializeEmitterSystem  Unable to create LED emitter System");
        return false;
    }
    m_emitter = new (std::nothrow) EmitterProcessing();
    if (m_emitter == nullptr)
    {
        DeleteDriver(m_emitterPwm);
        LogError("MeasurementStepController::InitializeEmitterSystem  Unable to create LED emitter Threading System");
        return false;
    }
    m_emitter->SetDevice(m_emitterPwm);
    return true;
}

bool MeasurementStepController::InitializeReAgentDeliverySystem()
{
    DestroyReAgentDeliverySystem();
    m_reagentMotor = CreateReagentMotor();
    if (m_reagentMotor == nullptr)
    {
        LogError("MeasurementStepController::InitializeReAgentDeliverySystem  Unable to create fluid delivery motor");
        return false;
    }
    m_reagentDelivery = new (std::nothrow) ReAgentDeliveryProcessing();
    if (m_reagentDelivery == nullptr)
    {
        DeleteDriver(m_reagentMotor);
        LogError("MeasurementStepController::InitializeReAgentDeliverySystem  Unable to create fluid delivery "
                 "Threading System");
        return false;
    }
    m_reagentDelivery->SetDevice(m_reagentMotor);
    return true;
}

bool MeasurementStepController::InitializeSampleDeliverySystem()
{
    DestroySampleDeliverySystem();
    m_sampleValve = new (std::nothrow) ValvePWM(kValvePwmChannel, kValveFrequency);
    if (m_sampleValve == nullptr)
    {
        LogError("MeasurementStepController::InitializeSampleDeliverySystem  Unable to create sample delivery motor");
        return false;
    }
    if (!m_sampleValve->Init())
    {
        DeleteDriver(m_sampleValve);
        LogError("MeasurementStepController::InitializeSampleDeliverySystem  Unable to initialize sample delivery "
                 "motor");
        return false;
    }
    m_sampleValve->SetHold(m_sampleSwitchDelay, static_cast<float>(m_sampleSwitchDutyCycle));
    m_sampleDelivery = new (std::nothrow) SampleDeliveryProcessing();
    if (m_sampleDelivery == nullptr)
    {
        DeleteDriver(m_sampleValve);
        LogError("MeasurementStepController::InitializeSampleDeliverySystem  Unable to create sample delivery "
                 "Threading System");
        return false;
    }
    m_sampleDelivery->SetDevice(m_sampleValve);
    return true;
}

bool MeasurementStepController::InitializeStirBarSystem()
{
    DestroyStirBarSystem();
    m_stirBarMotor = new (std::nothrow) StepperDriverBase(kStirBarPwmChannel);
    if (m_stirBarMotor == nullptr)
    {
        LogError("MeasurementStepController::InitializeStirBarSystem  Unable to create stirbar motor");
        return false;
    }
    m_stirBarMotor->InitEnable(kPortB, kStirBarEnablePin);
    m_stirBar = new (std::nothrow) StirBarProcessing();
    if (m_stirBar == nullptr)
    {
        DeleteDriver(m_stirBarMotor);
        LogError("MeasurementStepController::InitializeStirBarSystem  Unable to create stirbar Threading System");
        return false;
    }
    m_stirBar->SetDevice(m_stirBarMotor);
    return true;
}

bool MeasurementStepController::InitializeAllSystems()
{
    return InitializeDetectorSystem() && InitializeEmitterSystem() && InitializeReAgentDeliverySystem() &&
           InitializeSampleDeliverySystem() && InitializeStirBarSystem();
}

void MeasurementStepController::DestroyDetectorSystem()
{
    DeleteThreadObject(m_detector);
    DeleteDriver(m_detectorSpi);
}

void MeasurementStepController::DestroyEmitterSystem()
{
    DeleteThreadObject(m_emitter);
    DeleteDriver(m_emitterPwm);
}

void MeasurementStepController::DestroyReAgentDeliverySystem()
{
    DeleteThreadObject(m_reagentDelivery);
    DeleteDriver(m_reagentMotor);
}

void MeasurementStepController::DestroySampleDeliverySystem()
{
    DeleteThreadObject(m_sampleDelivery);
    DeleteDriver(m_sampleValve);
}

void MeasurementStepController::DestroyStirBarSystem()
{
    DeleteThreadObject(m_stirBar);
    DeleteDriver(m_stirBarMotor);
}

void MeasurementStepController::DestroyAllSystems()
{
    DestroyDetectorSystem();
    DestroyEmitterSystem();
    DestroyReAgentDeliverySystem();
    DestroySampleDeliverySystem();
    DestroyStirBarSystem();
}

bool MeasurementStepController::ExecuteStep(MeasurementStep* step)
{
    if (step == nullptr)
    {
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
    MeasurementLEDController* adjustment = new (std::nothrow) MeasurementLEDController();
    if (adjustment != nullptr)
    {
        adjustment->SetDetector(m_detector);
        adjustment->SetEmitter(m_emitter);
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
            m_dutyCycle = adjustment->GetDutyCycle();
            m_ledAdjustTime = adjustment->GetTotalTime();
        }
        else
        {
            m_ledAdjustTime = 0;
        }
        delete adjustment;
    }
    MessageController::SendMeasurementStatus(
        DutyCycleText("LED Adjustment Results: LED DutyCycle = ", m_dutyCycle, m_ledAdjustTime));
}

void MeasurementStepController::RunDeviceThreads(MeasurementStep* step)
{
    if (m_detector == nullptr || m_emitter == nullptr || m_sampleDelivery == nullptr ||
        m_reagentDelivery == nullptr || m_stirBar == nullptr)
    {
        return;
    }
    m_detector->SetStep(step);
    m_emitter->SetStep(step);
    m_sampleDelivery->SetStep(step);
    m_reagentDelivery->SetStep(step);
    m_stirBar->SetStep(step);

    m_detector->Start();
    m_emitter->Start();
    m_sampleDelivery->Start();
    m_reagentDelivery->Start();
    m_stirBar->Start();

    m_detector->Join();
    m_emitter->Join();
    m_sampleDelivery->Join();
    m_reagentDelivery->Join();
    m_stirBar->Join();
}

void MeasurementStepController::UpdateStatistics(MeasurementStep* step)
{
    // Without a detector object there are no readings, and statistics over no readings are 0.
    DetectorProcessing empty;
    DetectorProcessing& detector = (m_detector != nullptr) ? *m_detector : empty;
    switch (step->GetStepIndex())
    {
    case kDarkCountStepIndex:
        m_darkMean = detector.CalculateTrimmedMean(static_cast<unsigned>(m_darkHighReject),
                                                   static_cast<unsigned>(m_darkLowReject));
        m_darkDeviation = detector.CalculateTrimmedStandardDeviation(static_cast<unsigned>(m_darkHighReject),
                                                                     static_cast<unsigned>(m_darkLowReject));
        break;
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
    default:
        break;
    }
}

void MeasurementStepController::SendStepResults(MeasurementStep* step)
{
    StepResults* results = new (std::nothrow) StepResults();
    MeasurementStepDataMessage* message = new (std::nothrow) MeasurementStepDataMessage();
    if (results != nullptr && message != nullptr)
    {
        results->SetStep(*step);
        results->SetReadings(GetDetectorReadings());
        message->SetStepResults(results);
        MessageController::SendMessage(message, Controller::MeasurementEngine);
        message = nullptr;
    }
    delete message;
    delete results;
}

std::vector<DetectorInformation> MeasurementStepController::GetDetectorReadings() const
{
    if (m_detector == nullptr)
    {
        return {};
    }
    return m_detector->GetReadings();
}

bool MeasurementStepController::PrimeReagentLine()
{
    bool result = false;
    if (InitializeReAgentDeliverySystem() && InitializeSampleDeliverySystem())
    {
        // One revolution per second; a count of 0 or less is a move the motor refuses.
        const int revolutions = m_primeCycleCount > 0 ? m_primeCycleCount : 0;
        const unsigned milliseconds =
            revolutions > static_cast<int>(UINT_MAX / 1000U) ? UINT_MAX : static_cast<unsigned>(revolutions) * 1000U;
        m_sampleValve->ValveOn(kValveOpenDutyCycle);
        result = m_reagentMotor->MoveAngle(static_cast<float>(revolutions * 360.0), kPrimeDutyCycle, milliseconds,
                                           false);
        m_sampleValve->ValveOff();
    }
    DestroyReAgentDeliverySystem();
    DestroySampleDeliverySystem();
    return result;
}

bool MeasurementStepController::FindHomePosition()
{
    bool madeHere = false;
    if (m_reagentMotor == nullptr)
    {
        m_reagentMotor = CreateReagentMotor();
        m_reagentDelivery = new (std::nothrow) ReAgentDeliveryProcessing();
        madeHere = true;
    }
    bool result = false;
    if (m_reagentMotor != nullptr && m_reagentDelivery != nullptr)
    {
        m_reagentDelivery->SetDevice(m_reagentMotor);
        result = m_reagentDelivery->FindHomePosition(m_findHomeSpeed);
    }
    if (madeHere)
    {
        DestroyReAgentDeliverySystem();
    }
    return result;
}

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
