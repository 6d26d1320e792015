#include "System/DeviceMonitor/DeviceMonitor.h"

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"

DeviceMonitor::DeviceMonitor()
{
    SetName(ControllerNames[Controller::DeviceMonitor]);
    if (!CreateThread())
    {
        Detach();
    }
}

bool DeviceMonitor::Initialize()
{
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    return ThreadControl::Initialize() && DoRegistration();
}

bool DeviceMonitor::DoRegistration()
{
    if (!SubscribeDataMessage(PERIODIC_HARDWARE_TEST_DATA_MESSAGE))
    {
        MessageController::LogMessage("DeviceMonitor::DoRegistration - PERIODIC_HARDWARE_TEST_DATA_MESSAGE failed!",
                                      ERROR_LOG_LEVEL, Controller::DeviceMonitor);
        return false;
    }
    return true;
}

bool DeviceMonitor::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    if (FollowStateCommand(message->GetCommand()) && message->GetCommand() == MOVE_TO_RUNNING)
    {
        // Never set back: the run hours count in every state from the first run on.
        SetWaitTimeout(kRunningWaitTimeout);
    }
    return true;
}

bool DeviceMonitor::ProcessDataMessage(DataMessage* message)
{
    return message != nullptr;
}

bool DeviceMonitor::ProcessTimeOut()
{
    return true;
}
