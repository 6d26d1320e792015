/*
 * Marks messages as commands and copies the command with the base fields.
 */
#include "Frameworks/Messaging/CommandMessage.h"

CommandMessage::CommandMessage()
{
    m_isCommand = true;
}

void CommandMessage::Copy(const CommandMessage& other)
{
    MessageBase::Copy(other);
    m_command = other.m_command;
}
