#include "System/RemoteIndicatorControl/RemoteIndicatorControl.h"

RemoteIndicatorControl::RemoteIndicatorControl() : ThreadControl(Controller::RemoteIndicatorControl)
{
    StartThread();
}

bool RemoteIndicatorControl::Initialize()
{
    return InitializeAndRegister();
}

bool RemoteIndicatorControl::DoRegistration()
{
    const char* const failed = "RemoteIndicatorControl::DoRegistration failed!";
    return SubscribeDataMessages(
        {
            {REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE, failed},
            {REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE, failed},
            {REMOTE_INDICATOR_TEST_MESSAGE, failed},
            {REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE, failed},
        },
        OnRefusal::Stop);
}

bool RemoteIndicatorControl::ProcessDataMessage(DataMessage* message)
{
    return message != nullptr;
}
