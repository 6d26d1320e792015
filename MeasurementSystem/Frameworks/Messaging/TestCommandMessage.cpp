/*
 * Tags the test server's message and gives it a deep copy, so that a clone and its original can be
 * destroyed in either order.
 */
#include "Frameworks/Messaging/TestCommandMessage.h"

TestCommandMessage::TestCommandMessage()
{
    m_dataType = TEST_COMMAND_DATA_MESSAGE;
}

TestCommandMessage::TestCommandMessage(const TestCommandMessage& other)
    : CloneableMessage(other), m_link(other.m_link)
{
    // An absent part stays null in the copy, so the clone of a link-down notice still answers true
    // to IsLinkDown.
    if (other.m_communicationsCommand != nullptr)
    {
        m_communicationsCommand = std::make_unique<CommunicationsCommand>();
        *m_communicationsCommand = *other.m_communicationsCommand;
    }
    if (other.m_payloadContainer != nullptr)
    {
        m_payloadContainer = std::make_unique<PayloadContainer>();
        *m_payloadContainer = *other.m_payloadContainer;
    }
}

void TestCommandMessage::SetCommunicationsCommand(std::unique_ptr<CommunicationsCommand> header)
{
    m_communicationsCommand = std::move(header);
}

void TestCommandMessage::SetPayloadContainer(std::unique_ptr<PayloadContainer> payload)
{
    m_payloadContainer = std::move(payload);
}
