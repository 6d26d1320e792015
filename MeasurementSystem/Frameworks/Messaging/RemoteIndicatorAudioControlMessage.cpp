#include "Frameworks/Messaging/RemoteIndicatorAudioControlMessage.h"

RemoteIndicatorAudioControlMessage::RemoteIndicatorAudioControlMessage()
{
    m_dataType = REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE;
}

MessageBase* RemoteIndicatorAudioControlMessage::Clone() const
{
    auto* copy = new RemoteIndicatorAudioControlMessage;
    copy->Copy(*this);
    copy->m_action = m_action;
    copy->m_fileName = m_fileName;
    return copy;
}
