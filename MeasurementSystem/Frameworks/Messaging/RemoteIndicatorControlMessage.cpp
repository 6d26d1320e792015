/*
 * Gives requests and acknowledgements alike the one type they are routed by.
 */
#include "Frameworks/Messaging/RemoteIndicatorControlMessage.h"

RemoteIndicatorControlMessage::RemoteIndicatorControlMessage()
{
    m_dataType = REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE;
}

