/*
 * Runs on its own thread and sorts each message by type and direction in ProcessDataMessage: a
 * measurement becomes a water status request for the lamp and starts the acknowledgement timer, an
 * acknowledgement kills that timer, and an expiry is logged. Beside this, each ProcessTimeOut
 * moves a sweep of LED tests on by one item, and the answer is booked against m_currentTestItem,
 * the state that request and answer share. Initialize must have filled the item list, created the
 * timer and read the levels before any of this works.
 */
#include "System/SystemMonitor/SystemMonitor.h"

#include <cstdint>

#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Messaging/RemoteIndicatorControlMessage.h"
#include "Frameworks/Messaging/RemoteIndicatorTestMessage.h"
#include "System/SystemControl/SystemConfiguration.h"
#include "System/SystemMonitor/RemoteIndicatorAckTimer.h"

namespace
{
constexpr int kNormal = 1;
constexpr int kAlert = 2;
constexpr int kAlarm = 3;
// A request of SystemMonitor sets the water status only.
constexpr int kWaterOnly = 2;

constexpr int kConnectionItem = 0;
// With kTestItemCount at 7 this is item 6, whose result closes a sweep.
constexpr int kLastItem = SystemMonitor::kTestItemCount - 1;
// Fewer passed LEDs in a sweep than this: the lamp is taken for not connected.
constexpr int kConnectedPasses = 3;

// Passed LED tests of the sweep under way; survives the rebuilding of the controller.
uint8_t g_passedLedTests = 0;
}  // namespace

SystemMonitor::SystemMonitor() : ThreadControl(Controller::SystemMonitor)
{
    StartThread();
}

SystemMonitor::~SystemMonitor() = default;

bool SystemMonitor::Initialize()
{
    // Unlike the other controllers, it does not log its start.
    if (!ThreadControl::Initialize())
    {
        return false;
    }
    if (!DoRegistration())
    {
        MessageController::LogMessage("System Monitor - DoRegistration failed!", ERROR_LOG_LEVEL,
                                      Controller::SystemMonitor);
        return false;
    }
    // Emptied first, so that a repeated Initialize does not append seven more items. Position and
    // item number must stay equal, and each item is also an index into m_testResults.
    m_testItems.clear();
    for (int item = kConnectionItem; item <= kLastItem; ++item)
    {
        m_testItems.push_back(item);
    }
    for (bool& result : m_testResults)
    {
        result = false;
    }
    // SendNextIndicatorTest steps on before it uses the position, so the first request is for item
    // 1.
    m_currentTestItem = 0;
    m_ackTimer = std::make_unique<RemoteIndicatorAckTimer>();
    return ReadConfiguration();
}

bool SystemMonitor::ReadConfiguration()
{
    SystemConfigurationFile* configuration = GetSystemConfiguration();
    // A missing configuration is passed on as a null section, which leaves the check to
    // RequireSection below.
    ConfigurationReader reader(configuration == nullptr ? nullptr : configuration->GetSystemMonitoringConfigInfo(),
                               SystemMonitoringConfigInfo::kSectionName, "SystemMonitor::Initialize",
                               Controller::SystemMonitor);
    if (configuration != nullptr)
    {
        reader.SetFile(configuration->GetPath());
    }
    if (!reader.RequireSection())
    {
        return false;
    }
    reader.ReadFloat("AlarmLevel", m_alarmLevel);
    reader.ReadFloat("AlertLevel", m_alertLevel);
    reader.ReadInt("AckTimeout", m_ackTimeout);
    return reader.IsComplete();
}

bool SystemMonitor::DoRegistration()
{
    // A type added here also needs its case in ProcessDataMessage, whose default passes over what
    // it does not know.
    return SubscribeDataMessages(
        {
            {MEASUREMENT_DATA_MESSAGE, "SystemMonitor::MEASUREMENT_DATA_MESSAGE registration failed!"},
            {REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE,
             "SystemMonitor::REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE registration failed!"},
            {ACK_TIMER_EXPIRED_DATA_MESSAGE, "SystemMonitor::ACK_TIMER_EXPIRED_DATA_MESSAGE registration failed!"},
            {PERIODIC_HARDWARE_TEST_DATA_MESSAGE,
             "SystemMonitor::PERIODIC_HARDWARE_TEST_DATA_MESSAGE registration failed!"},
            {REMOTE_INDICATOR_TEST_MESSAGE, "SystemMonitor::REMOTE_INDICATOR_TEST_MESSAGE registration failed!"},
        },
        OnRefusal::TryTheRest);
}

// Returns true on every path, for a null message and an unknown type too.
bool SystemMonitor::ProcessDataMessage(DataMessage* message)
{
    if (message == nullptr)
    {
        return true;
    }
    switch (message->GetDataType())
    {
    case MEASUREMENT_DATA_MESSAGE:
        // The cast checks the class behind the type number; an object of another class is dropped
        // without a log entry.
        if (auto* measurement = dynamic_cast<MeasurementMessage*>(message))
        {
            EvaluateMeasurement(*measurement);
        }
        break;
    case REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE:
        // The router brings the requests here too.
        if (message->GetDirection() == ACKNOWLEDGE_DIRECTION)
        {
            // Without the check of the direction, the monitor's own request would end the wait
            // that it has just begun.
            m_ackTimer->Kill();
        }
        break;
    case ACK_TIMER_EXPIRED_DATA_MESSAGE:
        // The request is not repeated.
        Log("SystemMonitor::Did not receive an ACK message from the remote indicator!", ERROR_LOG_LEVEL);
        break;
    case REMOTE_INDICATOR_TEST_MESSAGE:
        // Requests of this type are passed over, since only a response carries a result to book.
        if (message->GetDirection() == RESPONSE_DIRECTION)
        {
            if (auto* response = dynamic_cast<RemoteIndicatorTestMessage*>(message))
            {
                RecordTestResult(*response);
            }
        }
        break;
    default:
        break;
    }
    return true;
}

void SystemMonitor::EvaluateMeasurement(const MeasurementMessage& measurement)
{
    const float chlorine = static_cast<float>(measurement.GetMeasurementResults().GetChlorine());
    // The alarm level first: an alert level above it never turns an alarm into an alert.
    int water = kNormal;
    // A value equal to a level already reaches it: with an alert level of 2 and an alarm level of
    // 4, a reading of 1.9 gives 1, 2 gives 2 and 4 gives 3.
    if (m_alarmLevel <= chlorine)
    {
        water = kAlarm;
    }
    else if (m_alertLevel <= chlorine)
    {
        water = kAlert;
    }
    auto request = std::make_unique<RemoteIndicatorControlMessage>();
    request->SetDirection(REQUEST_DIRECTION);
    request->SetWaterStatus(water);
    request->SetIndicatorSelector(kWaterOnly);
    // Sent for each measurement, also when the status is the same as before. The wait below begins
    // whether or not the send succeeded.
    MessageController::SendMessage(std::move(request), Controller::SystemMonitor);

    m_ackTimer->SetTimeout(static_cast<unsigned>(m_ackTimeout));
    if (!m_ackTimer->Start())
    {
        Log("SystemMonitor::ACK timer could not be started!", ERROR_LOG_LEVEL);
    }
}

void SystemMonitor::RecordTestResult(const RemoteIndicatorTestMessage& response)
{
    // The response's own item number is not filled in: the result is that of the item asked for last.
    const int item = m_testItems[m_currentTestItem];
    // Relies on the answer arriving before the next time-out moves m_currentTestItem on.
    m_testResults[item] = response.GetResult();
    if (response.GetResult())
    {
        ++g_passedLedTests;
    }
    else
    {
        Log(RemoteIndicatorTestTexts[item], ERROR_LOG_LEVEL);
    }
    if (item == kLastItem)
    {
        // Three passed LED items make the connection good; with two it is booked as failed and
        // logged.
        m_testResults[kConnectionItem] = g_passedLedTests >= kConnectedPasses;
        if (!m_testResults[kConnectionItem])
        {
            Log(RemoteIndicatorTestTexts[kConnectionItem], ERROR_LOG_LEVEL);
        }
        // The next sweep counts from zero. With four passes carried over, a lamp without one
        // working LED would still count as connected.
        g_passedLedTests = 0;
    }
}

bool SystemMonitor::ProcessTimeOut()
{
    Log("Processing TimeOut for - " + GetName(), DEBUG_LOG_LEVEL);
    return SendNextIndicatorTest();
}

bool SystemMonitor::SendNextIndicatorTest()
{
    // Item 0, the connection, follows from the six LED items.
    ++m_currentTestItem;
    if (m_currentTestItem >= m_testItems.size())
    {
        // After item 6 the step leads to 7, the size of the list, and so back to 1.
        m_currentTestItem = 1;
    }
    auto request = std::make_unique<RemoteIndicatorTestMessage>();
    request->SetDirection(REQUEST_DIRECTION);
    request->SetTestItem(m_testItems[m_currentTestItem]);
    // A failed send comes back as false and, through ProcessTimeOut, ends the thread.
    return MessageController::SendMessage(std::move(request), Controller::SystemMonitor);
}
