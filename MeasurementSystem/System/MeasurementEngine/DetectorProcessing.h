#ifndef SYSTEM_MEASUREMENTENGINE_DETECTORPROCESSING_H
#define SYSTEM_MEASUREMENTENGINE_DETECTORPROCESSING_H

#include <cstdint>
#include <vector>

#include "Frameworks/Utilities/DetectorInformation.h"
#include "System/MeasurementEngine/StepDeviceThread.h"

class MeasurementStep;
class SPI;

// The detector's device thread: for one step's duration it reads the detector converter over SPI about
// four times a second and keeps every reading with its time. The step controller and the LED adjustment
// read the readings and their statistics after joining the thread.
class DetectorProcessing : public StepDeviceThread
{
public:
    DetectorProcessing();
    ~DetectorProcessing() override;

    // Also empties both reading lists.
    void SetStep(MeasurementStep* step) override;
    void SetDevice(SPI* spi) { m_spi = spi; }

    void ClearReadings();
    const std::vector<DetectorInformation>& GetReadings() const { return m_readings; }

    double CalculateMean() const;
    double CalculateStandardDeviation() const;
    // The trimmed statistics sort the value list in place.
    double CalculateTrimmedMean(unsigned high, unsigned low);
    double CalculateTrimmedStandardDeviation(unsigned high, unsigned low);

    // One converted reading of converter channel 0; false, and no value, when the transfer failed.
    static bool ReadDetector(SPI* spi, double& value);
    // One raw 25-bit reading, -1 when the converter answered with what it was sent, or kFailedTransfer
    // when the command could not be written or the reply came back short or not at all.
    static int ReadADC(int channel, SPI* spi);
    static constexpr int kFailedTransfer = -2;
    // The signed value of a raw reading; -1 (nothing new) gives 0.
    static int ConvertReading(int raw);
    // The 16-bit command word that starts a conversion of the channel.
    static uint16_t CommandWord(int channel);
    // The raw reading in the two reply words, or -1 when they echo the command.
    static int DecodeReply(uint16_t command, const uint16_t reply[2]);

    // The most readings a step of that duration can take: each one waits for its conversion.
    static int MostReadings(int durationMs);

    // Exchange sort of a value list, ascending or descending.
    static void SortValues(std::vector<double>& values, bool descending);

    // Reads for the step's duration, or until the driver waits are stopped (Drivers/Delay.h); the thread's
    // work.
    void AcquireReadings();

    // A dead detector looks like "no chlorine" in the data, so the step controller counts the reads of a
    // step (across every acquisition of it) and has them checked when the step ends: one error text when
    // every transfer failed, or when every reading was 0 while the LED was on.
    void ResetReadCounts();
    void ReportDeadDetector(const MeasurementStep& step) const;

private:
    bool HasDevices() const override { return m_spi != nullptr; }
    // Only a step that monitors the detector acquires.
    bool StepNeedsDevice(const MeasurementStep& step) const override;
    void PrepareStart() override { ClearReadings(); }
    void Work() override { AcquireReadings(); }

    SPI* m_spi = nullptr;
    std::vector<DetectorInformation> m_readings;
    std::vector<double> m_values;
    unsigned m_reads = 0;
    unsigned m_failedTransfers = 0;
    unsigned m_zeroReadings = 0;
};

#endif
