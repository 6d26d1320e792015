/*
 * Runs one measurement cycle at a time: the configuration is read, checked and handed to the step
 * controller, the steps run in index order, and the results go out as a message. In the cycle
 * thread Run calls Initialize, PerformMeasurement and Exit, with m_cycleLock held from the first
 * to the last. Starting, stopping and ending share m_controlLock, while m_running and m_abort
 * carry state between the callers and the cycle thread. The file is read until a cycle's setup or
 * a priming succeeds; from then on the stored members are applied again before each cycle.
 */
#include "System/MeasurementEngine/MeasurementControl.h"

#include <climits>
#include <memory>

#include "Drivers/Delay.h"
#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/MeasurementEngineConfigInfo.h"
#include "Frameworks/Configuration/StepNames.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Utilities/MeasurementResults.h"
#include "Frameworks/Utilities/TimeInfo.h"
#include "Platform/BoardWiring.h"
#include "System/MeasurementEngine/DetectorProcessing.h"
#include "System/SystemControl/SystemConfiguration.h"

namespace
{
void LogError(const StdString& text)
{
    MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::MeasurementEngine);
}

// A frequency applied as a whole number of Hz, without overflowing the int on the way.
double WholeHertz(double frequency)
{
    if (frequency >= static_cast<double>(INT_MAX))
    {
        return static_cast<double>(INT_MAX);
    }
    if (!(frequency > static_cast<double>(INT_MIN)))
    {
        // Negative, or not a number: the emitter then refuses it as not set.
        return static_cast<double>(INT_MIN);
    }
    // The cast drops the fraction, so 1000.9 becomes 1000 and 0.5 becomes 0. It is defined only
    // for values within the int range, which is why both limits are handled first.
    return static_cast<double>(static_cast<int>(frequency));
}

// The device of the cycle that drives a PWM channel other than the emitter's, or null.
const char* ChannelUser(int channel)
{
    switch (channel)
    {
    case Board::kPumpPwmChannel:
        return "reagent pump";
    case Board::kStirBarPwmChannel:
        return "stir bar";
    case Board::kValvePwmChannel:
        return "sample valve";
    default:
        return nullptr;
    }
}
}  // namespace

MeasurementControl::MeasurementControl()
{
    SetName("MeasurementControl");
}

MeasurementControl::~MeasurementControl()
{
    std::lock_guard<std::mutex> control(m_controlLock);
    // The cycle thread uses this object to its end: never leave it running.
    if (m_running)
    {
        Kill();
    }
    Join();
}

bool MeasurementControl::StartMeasurement()
{
    std::lock_guard<std::mutex> control(m_controlLock);
    if (m_running || m_ended)
    {
        return false;
    }
    // The previous cycle has ended its work; collect its thread.
    Join();
    // A stop leaves the flag set; without this reset the new cycle would end after its first step.
    // A stop of the new cycle cannot be wiped out here, because it has to wait for m_controlLock.
    m_abort = false;
    // Set before the thread exists, since the thread clears it in Exit. Set afterwards, it could
    // overwrite the false of a cycle that failed at once, and later starts would be refused
    // although nothing runs.
    m_running = true;
    if (!CreateThread())
    {
        // No thread will reach Exit to clear the flag, so it is taken back here; otherwise later
        // starts would be refused.
        m_running = false;
        Detach();
        return false;
    }
    return true;
}

bool MeasurementControl::StopMeasurement()
{
    // Held across the join: a start or stop from the other thread waits until this cycle is gone.
    std::lock_guard<std::mutex> control(m_controlLock);
    if (!m_running)
    {
        return false;
    }
    // Kill only sets m_abort, which ExecuteSteps looks at after a step returns. The join can
    // therefore last as long as the rest of the current step.
    Kill();
    Join();
    return true;
}

void MeasurementControl::EndMeasurements()
{
    std::lock_guard<std::mutex> control(m_controlLock);
    m_ended = true;
    if (m_running)
    {
        Kill();
        Join();
    }
}

void* MeasurementControl::Run()
{
    SetPriority(-1);
    if (!Initialize())
    {
        LogError("MeasurementControl::Run  Unable to initialize thread");
    }
    else if (!PerformMeasurement())
    {
        LogError("MeasurementControl::Run  Unable to create and send the measurement request");
    }
    // Needed after a failed Initialize too: that takes m_cycleLock before it can fail, and only
    // Exit releases it.
    Exit();
    return nullptr;
}

bool MeasurementControl::Initialize()
{
    // Stays locked for the whole cycle and is released in Exit. Both run in the cycle thread, as a
    // std::mutex must be unlocked by the thread that locked it.
    m_cycleLock.lock();
    if (!ThreadBase::Initialize())
    {
        return false;
    }
    // Later cycles apply the members without reading the file, which keeps the duty cycle saved by
    // the last complete cycle; a new read would put the configured one back.
    if (m_configurationRead)
    {
        return ApplyConfiguration();
    }
    if (ReadConfiguration() && ApplyConfiguration())
    {
        // Set only after both calls succeed, so a cycle that fails here leaves the next one to
        // read the file again.
        m_configurationRead = true;
        return true;
    }
    return false;
}

int MeasurementControl::Exit()
{
    // Cleared before the thread has really ended, so a start may arrive while this thread is still
    // finishing. StartMeasurement joins it before creating the next one.
    m_running = false;
    m_cycleLock.unlock();
    return ThreadBase::Exit();
}

bool MeasurementControl::PerformMeasurement()
{
    if (!ExecuteSteps())
    {
        // A failed or aborted cycle ends here: no result is sent, the cycle count stays, and the
        // next cycle starts with the earlier duty cycle.
        return false;
    }
    // Kept for the next cycle, where ApplyConfiguration hands it back to the step controller as
    // the starting value.
    m_emitterDefaultDutyCycle = m_stepController.GetDutyCycle();

    StdString duty;
    duty.FromDouble(m_emitterDefaultDutyCycle, "%f");
    StdString adjustTime;
    adjustTime.FromInt(m_stepController.GetLEDAdjustTime());
    MessageController::SendMeasurementStatus("End of Measurement Cycle: LED DutyCycle = " + duty +
                                             "%% and LED Adjust Time = " + adjustTime + "ms");

    auto message = std::make_unique<MeasurementMessage>();
    // Raised before the message is sent, so the first result has index 1 and a result that could
    // not be sent still uses up its index.
    ++m_cycleCount;
    MeasurementResults results;
    // ExecuteSteps has already called DestroyAllSystems by now, so the step controller has to keep
    // the means and the values behind these results beyond that call.
    results.SetChlorine(m_stepController.CalculateConcentration());
    results.SetAbsorbance(m_stepController.CalculateAbsorbance());
    results.SetTransmittance(m_stepController.CalculateTransmittance());
    results.SetDarkCount(m_stepController.GetDarkMean());
    results.SetSampleCount(m_stepController.GetSampleMean());
    results.SetReferenceCount(m_stepController.GetReferenceMean());
    results.SetTime(TimeInfo());
    results.SetIndex(m_cycleCount);
    message->SetMeasurementResults(results);
    return MessageController::SendMessage(std::move(message), Controller::MeasurementEngine);
}

bool MeasurementControl::ExecuteSteps()
{
    // A system that fails to set up is logged there; the steps then run without its device threads.
    m_stepController.InitializeAllSystems();
    bool result = true;
    for (int index = 0; index < kMeasurementStepCount; ++index)
    {
        // The abort flag is tested after the step has run, so a step is not interrupted by it. An
        // abort during the last step still makes the cycle fail, and its result is dropped.
        if (!m_stepController.ExecuteStep(m_stepDefinition.GetStep(index)) || m_abort)
        {
            result = false;
            break;
        }
    }
    // Reached after a failed or aborted step as well, because the loop is left with break and not
    // with return.
    m_stepController.DestroyAllSystems();
    // A step cut short by a stop of the driver waits is an abort that its kill has not reached yet.
    MessageController::SendMeasurementStatus(m_abort || DelaysStopped() ? "Aborted Measurement Cycle"
                                                                        : "Waiting for Next Measurement Initiation");
    return result;
}

bool MeasurementControl::ReadConfiguration()
{
    // Records of an earlier read must not survive a read that fails or defines fewer steps.
    m_stepDefinition.Clear();
    SystemConfigurationFile* file = GetSystemConfiguration();
    MeasurementEngineConfigInfo* section = (file == nullptr) ? nullptr : file->GetMeasurementEngineConfigInfo();
    if (section == nullptr)
    {
        // The text needs the file's path, so without a file object the read fails with no message
        // from here.
        if (file != nullptr)
        {
            // The section is dropped whole when its step list is incomplete.
            LogError("MeasurementControl::ReadConfiguration  No usable section \"" +
                     StdString(MeasurementEngineConfigInfo::kSectionName) + "\" in \"" + file->GetPath() +
                     "\": it is missing, or lacks its MEASUREMENT_STEP_LIST, MEASUREMENT_STEP_ORDER items or "
                     "MEASUREMENT_STEP elements");
        }
        return false;
    }
    ConfigurationReader reader(section, MeasurementEngineConfigInfo::kSectionName,
                               "MeasurementControl::ReadConfiguration", Controller::MeasurementEngine);
    reader.SetFile(file->GetPath());
    // The results of the single reads are not tested: reading goes on after a bad key, and
    // IsComplete is asked once at the end.
    reader.ReadInt("PrimeCycleCount", m_primeCycleCount);
    // An emitter on another device's channel would leave the LED dark and fight that device.
    if (reader.ReadInt("EmitterChannel", m_emitterChannel) && ChannelUser(m_emitterChannel) != nullptr)
    {
        StdString why;
        why.Format("%d is the PWM channel of the %s", m_emitterChannel, ChannelUser(m_emitterChannel));
        reader.Refuse("EmitterChannel", why);
    }
    reader.ReadDouble("EmitterDefaultFrequency", m_emitterDefaultFrequency);
    reader.ReadDouble("EmitterDefaultDutyCycle", m_emitterDefaultDutyCycle);
    reader.ReadDouble("ColorimeterCellConstant", m_colorimeterCellConstant);
    reader.ReadInt("SampleSwitchDelay", m_sampleSwitchDelay);
    reader.ReadDouble("SampleSwitchDutyCycle", m_sampleSwitchDutyCycle);
    reader.ReadDouble("FindHomeSpeed", m_findHomeSpeed);
    reader.ReadInt("DarkHighRejectNum", m_darkHighRejectNum);
    reader.ReadInt("DarkLowRejectNum", m_darkLowRejectNum);
    reader.ReadInt("RefHighRejectNum", m_refHighRejectNum);
    reader.ReadInt("RefLowRejectNum", m_refLowRejectNum);
    reader.ReadInt("SampleHighRejectNum", m_sampleHighRejectNum);
    reader.ReadInt("SampleLowRejectNum", m_sampleLowRejectNum);
    reader.ReadDouble("DetectorOutputLevel", m_detectorOutputLevel);
    reader.ReadDouble("DetectorOutputLevelDev", m_detectorOutputLevelDev);
    reader.ReadDouble("LEDDutycycleAdjustStep", m_ledDutycycleAdjustStep);
    reader.ReadInt("LEDSettleTime", m_ledSettleTime);

    // The step table is built and checked even after a refused key, so that one read names every fault.
    const bool built = m_stepDefinition.Build(section->GetMeasurementSteps(), file->GetPath());
    // CheckRejects runs only when the keys and the step table are both good, as it compares the
    // reject counts with the step durations.
    const bool valid = reader.IsComplete() && built && CheckRejects(file->GetPath());
    if (!valid)
    {
        // Only the step table is emptied; the number members keep what was read. They do not reach
        // the step controller, because both callers skip ApplyConfiguration when this returns
        // false.
        m_stepDefinition.Clear();
    }
    return valid;
}

bool MeasurementControl::CheckRejects(const StdString& file) const
{
    // Ties each pair of reject counts to the step whose readings it trims, with the key names for
    // the error text.
    const struct
    {
        int step;
        const char* highKey;
        int high;
        const char* lowKey;
        int low;
    } statistics[] = {
        {kDarkCountStepIndex, "DarkHighRejectNum", m_darkHighRejectNum, "DarkLowRejectNum", m_darkLowRejectNum},
        {kReferenceStepIndex, "RefHighRejectNum", m_refHighRejectNum, "RefLowRejectNum", m_refLowRejectNum},
        {kReactedSampleStepIndex, "SampleHighRejectNum", m_sampleHighRejectNum, "SampleLowRejectNum",
         m_sampleLowRejectNum},
    };
    bool valid = true;
    for (const auto& s : statistics)
    {
        const MeasurementStep* step = m_stepDefinition.GetStep(s.step);
        // A step that does not monitor the detector takes no readings, so its reject counts have
        // nothing to trim.
        if (step == nullptr || !step->GetADCMonitorOn())
        {
            continue;
        }
        // A trimmed mean of no reading is 0, and so would be every result computed from it.
        const int most = DetectorProcessing::MostReadings(step->GetDuration());
        // A step of 1000 ms takes at most (1000 + 249) / 250 = 4 readings: rejects of 2 and 2 are
        // refused, 2 and 1 leave one reading. With no rejects at all the step passes even if its
        // duration is 0, where 0 >= 0 alone would refuse it.
        if (s.high + s.low > 0 && s.high + s.low >= most)
        {
            StdString text;
            text.Format("MeasurementControl::ReadConfiguration  %s %d and %s %d leave no reading of step %d \"%s\", "
                        "which takes at most %d in %d ms, in \"%s\"",
                        s.highKey, s.high, s.lowKey, s.low, s.step, StepNames[s.step].c_str(), most,
                        step->GetDuration(), file.c_str());
            LogError(text);
            // The loop goes on, so one read reports each of the steps whose rejects are too many.
            valid = false;
        }
    }
    return valid;
}

bool MeasurementControl::ApplyConfiguration()
{
    m_stepController.SetPrimeCycleCount(m_primeCycleCount);
    m_stepController.SetEmitterChannel(m_emitterChannel);
    m_stepController.SetEmitterFrequency(WholeHertz(m_emitterDefaultFrequency));
    // From the file at first; after a complete cycle this is the duty cycle that cycle ended with.
    m_stepController.SetDutyCycle(m_emitterDefaultDutyCycle);
    m_stepController.SetFindHomeSpeed(m_findHomeSpeed);
    m_stepController.SetCellConstant(m_colorimeterCellConstant);
    m_stepController.SetSampleSwitchDelay(m_sampleSwitchDelay);
    m_stepController.SetSampleSwitchDutyCycle(m_sampleSwitchDutyCycle);
    m_stepController.SetDarkHighReject(m_darkHighRejectNum);
    m_stepController.SetDarkLowReject(m_darkLowRejectNum);
    m_stepController.SetRefHighReject(m_refHighRejectNum);
    m_stepController.SetRefLowReject(m_refLowRejectNum);
    m_stepController.SetSampleHighReject(m_sampleHighRejectNum);
    m_stepController.SetSampleLowReject(m_sampleLowRejectNum);
    m_stepController.SetDetectorOutputLevel(m_detectorOutputLevel);
    m_stepController.SetDetectorOutputLevelDev(m_detectorOutputLevelDev);
    m_stepController.SetDutyCycleAdjustStep(m_ledDutycycleAdjustStep);
    m_stepController.SetLEDSettleTime(m_ledSettleTime);
    return true;
}

bool MeasurementControl::PrimeSystem()
{
    if (m_ended)
    {
        return false;
    }
    if (m_running)
    {
        LogError("MeasurementControl::PrimeSystem  Unable to execute priming due to measurement already running");
        return false;
    }
    // The file is read only if no earlier cycle or priming has succeeded in setting up; otherwise
    // the step controller keeps the settings it was last given.
    if (!m_configurationRead && !(ReadConfiguration() && ApplyConfiguration()))
    {
        return false;
    }
    // The home position is sought only after the reagent line has been primed; a failed priming
    // skips it.
    if (m_stepController.PrimeReagentLine() && m_stepController.FindHomePosition())
    {
        // Set only once both operations succeed. The next cycle then skips the file; after a
        // failed first priming it is read again.
        m_configurationRead = true;
        return true;
    }
    return false;
}
