#include "System/TestInterface/TestInterface.h"

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/MessageController.h"

TestInterface::TestInterface()
{
    SetName(ControllerNames[Controller::TestInterface]);
    if (!CreateThread())
    {
        Detach();
    }
}

bool TestInterface::Initialize()
{
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    return ThreadControl::Initialize() && DoRegistration();
}

bool TestInterface::DoRegistration()
{
    // Each subscription is tried, whatever became of the one before.
    const struct
    {
        DataMessageType type;
        const char* failure;
    } subscriptions[] = {
        {MEASUREMENT_DATA_MESSAGE,
         "TestInterface::DoRegistration  Unable to register data message \"MEASUREMENT_DATA_MESSAGE\""},
        {TEST_COMMAND_DATA_MESSAGE,
         "TestInterface::DoRegistration  Unable to register data message \"TEST_COMMAND_DATA_MESSAGE\""},
        {ADC_STATUS_MESSAGE, "TestInterface::DoRegistration  Unable to register data message \"ADC_STATUS_MESSAGE\""},
        {TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE,
         "TestInterface::DoRegistration  Unable to register message TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE"},
        {TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE,
         "TestInterface::DoRegistration  Unable to register message TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE"},
        {TEST_PWM_DATA_MESSAGE, "TestInterface::DoRegistration  Unable to register message TEST_PWM_DATA_MESSAGE"},
    };
    for (const auto& subscription : subscriptions)
    {
        if (!SubscribeDataMessage(subscription.type))
        {
            MessageController::LogMessage(subscription.failure, ERROR_LOG_LEVEL, Controller::TestInterface);
        }
    }
    return true;
}

bool TestInterface::ProcessCommandMessage(CommandMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    if (FollowStateCommand(message->GetCommand()))
    {
        SetWaitTimeout(-1);
    }
    return true;
}

bool TestInterface::ProcessDataMessage(DataMessage* message)
{
    return message != nullptr;
}

bool TestInterface::ProcessTimeOut()
{
    Log("Processing TimeOut for - " + GetName(), DEBUG_LOG_LEVEL);
    return true;
}
