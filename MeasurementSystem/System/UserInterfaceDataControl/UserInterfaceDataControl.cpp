#include "System/UserInterfaceDataControl/UserInterfaceDataControl.h"

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"

UserInterfaceDataControl::UserInterfaceDataControl()
{
    SetName(ControllerNames[Controller::UserInterfaceDataControl]);
    if (!CreateThread())
    {
        Detach();
    }
}

bool UserInterfaceDataControl::Initialize()
{
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    return ThreadControl::Initialize() && DoRegistration();
}

bool UserInterfaceDataControl::DoRegistration()
{
    const struct
    {
        DataMessageType type;
        const char* failure;
    } subscriptions[] = {
        {MEASUREMENT_DATA_MESSAGE,
         "UserInterfaceDataControl::DoRegistration :: Unable to register reception of MEASUREMENT_DATA_MESSAGE message"},
        {MEASUREMENT_STATUS_MESSAGE, "UserInterfaceDataControl::DoRegistration :: Unable to register reception of "
                                     "MEASUREMENT_STATUS_MESSAGE message"},
        {USER_INTERFACE_DATA_MESSAGE,
         "UserInterfaceDataControl::DoRegistration :: Unable to register reception of USER_INTERFACE_DATA_MESSAGE"},
        {GUI_RESPONSE_DATA_MESSAGE,
         "UserInterfaceDataControl::DoRegistration :: Unable to register reception of GUI_RESPONSE_DATA_MESSAGE"},
    };
    for (const auto& subscription : subscriptions)
    {
        if (!SubscribeDataMessage(subscription.type))
        {
            MessageController::LogMessage(subscription.failure, ERROR_LOG_LEVEL, Controller::UserInterfaceDataControl);
            return false;
        }
    }
    return true;
}

bool UserInterfaceDataControl::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    FollowStateCommand(message->GetCommand());
    return true;
}

bool UserInterfaceDataControl::ProcessDataMessage(DataMessage* message)
{
    return message != nullptr;
}

bool UserInterfaceDataControl::ProcessTimeOut()
{
    Log("Processing TimeOut for - " + GetName(), DEBUG_LOG_LEVEL);
    return true;
}
