/*
 * Carries a sound request as an action code and a file name, stored as given without a range
 * check, to the threads registered for its data type.
 */
#ifndef FRAMEWORKS_MESSAGING_REMOTEINDICATORAUDIOCONTROLMESSAGE_H
#define FRAMEWORKS_MESSAGING_REMOTEINDICATORAUDIOCONTROLMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/StdString.h"

// Asks the lamp controller to stop (0), play (1) or restart (2) a sound file.
class RemoteIndicatorAudioControlMessage : public CloneableMessage<RemoteIndicatorAudioControlMessage, DataMessage>
{
public:
    RemoteIndicatorAudioControlMessage();
    ~RemoteIndicatorAudioControlMessage() override = default;

    int GetAction() const { return m_action; }
    void SetAction(int value) { m_action = value; }
    StdString GetFileName() const { return m_fileName; }
    void SetFileName(const StdString& value) { m_fileName = value; }

protected:
    // Copies both payload fields into a clone; being protected, it keeps outside code from copying
    // a message directly.
    RemoteIndicatorAudioControlMessage(const RemoteIndicatorAudioControlMessage&) = default;
    friend CloneableMessage;

private:
    // Zero is also the stop code, so a message whose action was never set asks for a stop.
    int m_action = 0;
    StdString m_fileName;
};

#endif
