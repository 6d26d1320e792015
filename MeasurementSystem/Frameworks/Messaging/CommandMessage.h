/*
 * Holds a single command code, which can be set, read, cloned or copied between messages.
 */
#ifndef FRAMEWORKS_MESSAGING_COMMANDMESSAGE_H
#define FRAMEWORKS_MESSAGING_COMMANDMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/MessageBase.h"

// A message carrying one CommandType.
class CommandMessage : public CloneableMessage<CommandMessage, MessageBase>
{
public:
    CommandMessage();
    ~CommandMessage() override = default;

    // -1 until a command is set.
    int GetCommand() const { return m_command; }
    void SetCommand(CommandType command) { m_command = command; }

    // Overwrites this message with the other's base part and command, whereas Clone creates a new
    // message.
    void Copy(const CommandMessage& other);

protected:
    CommandMessage(const CommandMessage&) = default;
    friend CloneableMessage;

private:
    int m_command = -1;
};

#endif
