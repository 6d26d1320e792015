#include "System/DeviceMonitor/DeviceMonitor.h"

#include "Frameworks/Messaging/CommandMessage.h"

DeviceMonitor::DeviceMonitor() : ThreadControl(Controller::DeviceMonitor)
{
    StartThread();
}

bool DeviceMonitor::Initialize()
{
    return InitializeAndRegister();
}

bool DeviceMonitor::DoRegistration()
{
    return SubscribeDataMessages({{PERIODIC_HARDWARE_TEST_DATA_MESSAGE,
                                   "DeviceMonitor::DoRegistration - PERIODIC_HARDWARE_TEST_DATA_MESSAGE failed!"}},
                                 OnRefusal::Stop);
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
