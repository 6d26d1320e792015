#include "System/SystemMonitor/SystemMonitor.h"

#include "Frameworks/Messaging/MessageController.h"

SystemMonitor::SystemMonitor() : ThreadControl(Controller::SystemMonitor)
{
    StartThread();
}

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
    return true;
}

bool SystemMonitor::DoRegistration()
{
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

bool SystemMonitor::ProcessDataMessage(DataMessage* message)
{
    return message != nullptr;
}
