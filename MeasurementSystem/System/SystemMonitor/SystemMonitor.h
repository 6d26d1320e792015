#ifndef SYSTEM_SYSTEMMONITOR_SYSTEMMONITOR_H
#define SYSTEM_SYSTEMMONITOR_SYSTEMMONITOR_H

#include <cstddef>
#include <memory>
#include <vector>

#include "Frameworks/Threading/ThreadControl.h"

class MeasurementMessage;
class RemoteIndicatorAckTimer;
class RemoteIndicatorTestMessage;

// Turns each measurement result into the water status of the remote indicator lamp (1 normal, 2 alert,
// 3 alarm) and watches for the lamp controller's acknowledgement with a one-shot timer. Keeps the
// results of the lamp's LED tests, which it asks for one item at a time on each failed wait (a periodic
// test of the whole lamp is never started: nothing asks for one). Waits for messages for ever.
class SystemMonitor final : public ThreadControl
{
public:
    static constexpr int kTestItemCount = 7;

    // Starts the thread.
    SystemMonitor();
    // Stops the acknowledgement timer, waiting for a thread of it that is asleep.
    ~SystemMonitor() override;

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessDataMessage(DataMessage* message) override;
    // Logs the time-out, then asks for the next LED test; false ends the thread.
    bool ProcessTimeOut() override;

    // Asks the lamp controller for the next LED test (items 1 to 6, then 1 again).
    bool SendNextIndicatorTest();

private:
    bool ReadConfiguration();
    void EvaluateMeasurement(const MeasurementMessage& measurement);
    void RecordTestResult(const RemoteIndicatorTestMessage& response);

    std::vector<int> m_testItems;
    size_t m_currentTestItem = 0;
    std::unique_ptr<RemoteIndicatorAckTimer> m_ackTimer;
    float m_alarmLevel = 0.0F;
    float m_alertLevel = 0.0F;
    int m_ackTimeout = 0;
    bool m_testResults[kTestItemCount] = {};
};

#endif
