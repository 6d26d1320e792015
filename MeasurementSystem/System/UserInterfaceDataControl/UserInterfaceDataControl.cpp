#include "System/UserInterfaceDataControl/UserInterfaceDataControl.h"

UserInterfaceDataControl::UserInterfaceDataControl() : ThreadControl(Controller::UserInterfaceDataControl)
{
    StartThread();
}

bool UserInterfaceDataControl::Initialize()
{
    return InitializeAndRegister();
}

bool UserInterfaceDataControl::DoRegistration()
{
    return SubscribeDataMessages(
        {
            {MEASUREMENT_DATA_MESSAGE, "UserInterfaceDataControl::DoRegistration :: Unable to register reception of "
                                       "MEASUREMENT_DATA_MESSAGE message"},
            {MEASUREMENT_STATUS_MESSAGE, "UserInterfaceDataControl::DoRegistration :: Unable to register reception of "
                                         "MEASUREMENT_STATUS_MESSAGE message"},
            {USER_INTERFACE_DATA_MESSAGE,
             "UserInterfaceDataControl::DoRegistration :: Unable to register reception of USER_INTERFACE_DATA_MESSAGE"},
            {GUI_RESPONSE_DATA_MESSAGE,
             "UserInterfaceDataControl::DoRegistration :: Unable to register reception of GUI_RESPONSE_DATA_MESSAGE"},
        },
        OnRefusal::Stop);
}

bool UserInterfaceDataControl::ProcessDataMessage(DataMessage* message)
{
    return message != nullptr;
}
