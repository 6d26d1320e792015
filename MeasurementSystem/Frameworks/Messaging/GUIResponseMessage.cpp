/*
 * Construction sets the data type that marks a GUI response.
 */
#include "Frameworks/Messaging/GUIResponseMessage.h"

GUIResponseMessage::GUIResponseMessage()
{
    m_dataType = GUI_RESPONSE_DATA_MESSAGE;
}

