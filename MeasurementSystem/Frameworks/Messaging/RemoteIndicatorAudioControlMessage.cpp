/*
 * The type set here decides which subscribers the router delivers to.
 */
#include "Frameworks/Messaging/RemoteIndicatorAudioControlMessage.h"

RemoteIndicatorAudioControlMessage::RemoteIndicatorAudioControlMessage()
{
    m_dataType = REMOTE_INDICATOR_AUDIO_CONTROL_DATA_MESSAGE;
}

