#include "System/TestInterface/TestInterface.h"

#include "Frameworks/Messaging/CommandMessage.h"

TestInterface::TestInterface() : ThreadControl(Controller::TestInterface)
{
    StartThread();
}

bool TestInterface::Initialize()
{
    return InitializeAndRegister();
}

bool TestInterface::DoRegistration()
{
    return SubscribeDataMessages(
        {
            {MEASUREMENT_DATA_MESSAGE,
             "TestInterface::DoRegistration  Unable to register data message \"MEASUREMENT_DATA_MESSAGE\""},
            {TEST_COMMAND_DATA_MESSAGE,
             "TestInterface::DoRegistration  Unable to register data message \"TEST_COMMAND_DATA_MESSAGE\""},
            {ADC_STATUS_MESSAGE,
             "TestInterface::DoRegistration  Unable to register data message \"ADC_STATUS_MESSAGE\""},
            {TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE,
             "TestInterface::DoRegistration  Unable to register message TEST_DIGITAL_INPUT_PINS_DATA_MESSAGE"},
            {TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE,
             "TestInterface::DoRegistration  Unable to register message TEST_DIGITAL_OUTPUT_PINS_DATA_MESSAGE"},
            {TEST_PWM_DATA_MESSAGE, "TestInterface::DoRegistration  Unable to register message TEST_PWM_DATA_MESSAGE"},
        },
        OnRefusal::TryTheRest);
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
