#ifndef FRAMEWORKS_MESSAGING_REMOTEINDICATORAUDIOCONTROLMESSAGE_H
#define FRAMEWORKS_MESSAGING_REMOTEINDICATORAUDIOCONTROLMESSAGE_H

#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/StdString.h"

// Asks the lamp controller to stop (0), play (1) or restart (2) a sound file.
class RemoteIndicatorAudioControlMessage : public DataMessage
{
public:
    RemoteIndicatorAudioControlMessage();
    ~RemoteIndicatorAudioControlMessage() override = default;

    MessageBase* Clone() const override;

    int GetAction() const { return m_action; }
    void SetAction(int value) { m_action = value; }
    StdString GetFileName() const { return m_fileName; }
    void SetFileName(const StdString& value) { m_fileName = value; }

private:
    int m_action = 0;
    StdString m_fileName;
};

#endif
