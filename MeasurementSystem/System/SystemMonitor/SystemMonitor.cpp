#include "System/SystemMonitor/SystemMonitor.h"

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"

SystemMonitor::SystemMonitor()
{
    SetName(ControllerNames[Controller::SystemMonitor]);
    if (!CreateThread())
    {
        Detach();
    }
}

bool SystemMonitor::Initialize()
{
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
    // Each subscription is tried, whatever became of the one before.
    const DataMessageType types[] = {MEASUREMENT_DATA_MESSAGE, REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE,
                                     ACK_TIMER_EXPIRED_DATA_MESSAGE, PERIODIC_HARDWARE_TEST_DATA_MESSAGE,
                                     REMOTE_INDICATOR_TEST_MESSAGE};
    for (DataMessageType type : types)
    {
        if (!SubscribeDataMessage(type))
        {
            MessageController::LogMessage("SystemMonitor::" + DataMessageTypeNames[type] + " registration failed!",
                                          ERROR_LOG_LEVEL, Controller::SystemMonitor);
        }
    }
    return true;
}

bool SystemMonitor::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    FollowStateCommand(message->GetCommand());
    return true;
}

bool SystemMonitor::ProcessDataMessage(DataMessage* message)
{
    return message != nullptr;
}

bool SystemMonitor::ProcessTimeOut()
{
    Log("Processing TimeOut for - " + GetName(), DEBUG_LOG_LEVEL);
    return true;
}
