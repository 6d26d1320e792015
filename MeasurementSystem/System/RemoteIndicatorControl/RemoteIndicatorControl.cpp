#include "System/RemoteIndicatorControl/RemoteIndicatorControl.h"

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"

RemoteIndicatorControl::RemoteIndicatorControl()
{
    SetName(ControllerNames[Controller::RemoteIndicatorControl]);
    if (!CreateThread())
    {
        Detach();
    }
}

bool RemoteIndicatorControl::Initialize()
{
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    return ThreadControl::Initialize() && DoRegistration();
}

bool RemoteIndicatorControl::DoRegistration()
{
    const DataMessageType types[] = {REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE,
                                     REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE,
                                     REMOTE_INDICATOR_TEST_MESSAGE, REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE};
    for (DataMessageType type : types)
    {
        if (!SubscribeDataMessage(type))
        {
            MessageController::LogMessage("RemoteIndicatorControl::DoRegistration failed!", ERROR_LOG_LEVEL,
                                          Controller::RemoteIndicatorControl);
            return false;
        }
    }
    return true;
}

bool RemoteIndicatorControl::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    FollowStateCommand(message->GetCommand());
    return true;
}

bool RemoteIndicatorControl::ProcessDataMessage(DataMessage* message)
{
    return message != nullptr;
}

bool RemoteIndicatorControl::ProcessTimeOut()
{
    Log("Processing TimeOut for - " + GetName(), DEBUG_LOG_LEVEL);
    return true;
}
