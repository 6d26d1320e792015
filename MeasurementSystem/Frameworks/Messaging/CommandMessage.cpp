#include "Frameworks/Messaging/CommandMessage.h"

CommandMessage::CommandMessage()
{
    m_isCommand = true;
}

MessageBase* CommandMessage::Clone() const
{
    auto* copy = new CommandMessage;
    copy->Copy(*this);
    return copy;
}

void CommandMessage::Copy(const CommandMessage& other)
{
    MessageBase::Copy(other);
    m_command = other.m_command;
}
