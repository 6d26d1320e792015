#include "System/MeasurementEngine/DetectorProcessing.h"

#include <utility>

#include "Drivers/ADC24BitDriver.h"
#include "Drivers/Delay.h"
#include "Drivers/SPI.h"
#include "Frameworks/Configuration/MeasurementStep.h"
#include "Frameworks/Configuration/StepNames.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Utilities/TimeInfo.h"
#include "System/MeasurementEngine/OpticalCalculation.h"

namespace
{
// Between the command and the reply the converter finishes its conversion.
constexpr int kConversionWaitMs = 250;
constexpr int kRawOffset = 0x1000000;
constexpr int kRawMask = 0x1FFFFFF;
}  // namespace

DetectorProcessing::DetectorProcessing()
    : StepDeviceThread("DetectorProcessing")
{
}

DetectorProcessing::~DetectorProcessing()
{
    ClearReadings();
}

void DetectorProcessing::SetStep(MeasurementStep* step)
{
    StepDeviceThread::SetStep(step);
    ClearReadings();
}

bool DetectorProcessing::StepNeedsDevice(const MeasurementStep& step) const
{
    return step.GetADCMonitorOn();
}

void DetectorProcessing::ClearReadings()
{
    m_readings.clear();
    m_values.clear();
}

double DetectorProcessing::CalculateMean() const
{
    return OpticalCalculation::Mean(m_values);
}

double DetectorProcessing::CalculateStandardDeviation() const
{
    return OpticalCalculation::StandardDeviation(m_values);
}

double DetectorProcessing::CalculateTrimmedMean(unsigned high, unsigned low)
{
    return OpticalCalculation::TrimmedMean(m_values, high, low);
}

double DetectorProcessing::CalculateTrimmedStandardDeviation(unsigned high, unsigned low)
{
    return OpticalCalculation::TrimmedStandardDeviation(m_values, high, low);
}

void DetectorProcessing::AcquireReadings()
{
    const int duration = m_step->GetDuration();
    TimeInfo now;
    TimeInfo end(now);
    end.AddMilliseconds(duration > 0 ? static_cast<unsigned>(duration) : 0U);
    while (now < end && !DelaysStopped())
    {
        double value = 0.0;
        const bool read = ReadDetector(m_spi, value);
        // A stop of the waits cut the conversion short: what came back is no reading, and the step ends.
        if (DelaysStopped())
        {
            break;
        }
        now.ResetTime();
        ++m_reads;
        if (!read)
        {
            // A transfer that failed carries no reading: it is left out, not counted as 0.
            ++m_failedTransfers;
            continue;
        }
        m_zeroReadings += value == 0.0 ? 1U : 0U;
        DetectorInformation reading;
        reading.SetValue(value);
        reading.SetTime(now);
        m_readings.push_back(reading);
        m_values.push_back(value);
    }
}

bool DetectorProcessing::ReadDetector(SPI* spi, double& value)
{
    const int raw = ReadADC(0, spi);
    if (raw == kFailedTransfer)
    {
        return false;
    }
    value = static_cast<double>(ConvertReading(raw));
    return true;
}

void DetectorProcessing::ResetReadCounts()
{
    m_reads = 0;
    m_failedTransfers = 0;
    m_zeroReadings = 0;
}

void DetectorProcessing::ReportDeadDetector(const MeasurementStep& step) const
{
    StdString text;
    if (m_reads > 0 && m_failedTransfers == m_reads)
    {
        text.Format("DetectorProcessing::ReportDeadDetector  No detector reading in step %d (%s): all %u transfers "
                    "failed",
                    step.GetStepIndex(), GetStepDescription(step.GetStepIndex()).c_str(), m_reads);
    }
    else if (step.GetLEDOn() && m_reads > m_failedTransfers && m_zeroReadings == m_reads - m_failedTransfers)
    {
        text.Format("DetectorProcessing::ReportDeadDetector  All %u detector readings of step %d (%s) are 0 with "
                    "the LED on",
                    m_zeroReadings, step.GetStepIndex(), GetStepDescription(step.GetStepIndex()).c_str());
    }
    if (!text.IsEmpty())
    {
        MessageController::LogMessage(text, ERROR_LOG_LEVEL, Controller::MeasurementEngine);
    }
}

uint16_t DetectorProcessing::CommandWord(int channel)
{
    const unsigned configuration = (channel > 199) ? 0x1418U : (0x1410U | (static_cast<unsigned>(channel) << 5));
    return static_cast<uint16_t>((configuration << 3) & 0xFFFFU);
}

int DetectorProcessing::DecodeReply(uint16_t command, const uint16_t reply[2])
{
    if (reply[0] == command && reply[1] == 0)
    {
        return -1;
    }
    const uint32_t frame = (static_cast<uint32_t>(reply[0]) << 16) | reply[1];
    return static_cast<int>((frame >> 5) & kRawMask);
}

int DetectorProcessing::ReadADC(int channel, SPI* spi)
{
    if (spi == nullptr)
    {
        return 0;
    }
    const uint16_t command = CommandWord(channel);
    uint16_t buffer[2] = {command, 0};
    // The converter is shared with the analog-input test handler's driver: one conversion at a time,
    // the lock held from the command to the end of the reply (about 250 ms).
    pthread_mutex_t* conversion = ADC24BitDriver::ConversionMutex();
    const bool locked = pthread_mutex_lock(conversion) == 0;
    const bool written = spi->Write(buffer, 2);
    // Waited also after a failed write: the wait paces the step's reads.
    Delay(kConversionWaitMs, false);
    buffer[0] = 0;
    buffer[1] = 0;
    const bool transferred = written && spi->Read(buffer, 4);
    if (locked)
    {
        pthread_mutex_unlock(conversion);
    }
    // A short or failed reply would decode as a reading that the converter never gave.
    return transferred ? DecodeReply(command, buffer) : kFailedTransfer;
}

int DetectorProcessing::ConvertReading(int raw)
{
    if (raw == -1)
    {
        return 0;
    }
    return raw - kRawOffset;
}

int DetectorProcessing::MostReadings(int durationMs)
{
    if (durationMs <= 0)
    {
        return 0;
    }
    // A reading starts only while the step lasts, and the next one no sooner than a conversion later.
    return static_cast<int>((static_cast<long long>(durationMs) + kConversionWaitMs - 1) / kConversionWaitMs);
}

void DetectorProcessing::SortValues(std::vector<double>& values, bool descending)
{
    for (size_t i = 0; i + 1 < values.size(); ++i)
    {
        for (size_t j = i + 1; j < values.size(); ++j)
        {
            const bool outOfOrder = descending ? (values[j] > values[i]) : (values[j] < values[i]);
            if (outOfOrder)
            {
                std::swap(values[i], values[j]);
            }
        }
    }
}
