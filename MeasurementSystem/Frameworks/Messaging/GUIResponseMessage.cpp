#include "Frameworks/Messaging/GUIResponseMessage.h"

GUIResponseMessage::GUIResponseMessage()
{
    m_dataType = GUI_RESPONSE_DATA_MESSAGE;
}

MessageBase* GUIResponseMessage::Clone() const
{
    auto* copy = new GUIResponseMessage;
    copy->Copy(*this);
    copy->m_code = m_code;
    copy->m_text = m_text;
    return copy;
}
