/*
 * Sets the data type that tells this message from other data messages.
 */
#include "Frameworks/Messaging/UserInterfaceDataMessage.h"

UserInterfaceDataMessage::UserInterfaceDataMessage()
{
    m_dataType = USER_INTERFACE_DATA_MESSAGE;
}

