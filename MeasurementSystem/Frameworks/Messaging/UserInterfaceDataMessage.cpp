#include "Frameworks/Messaging/UserInterfaceDataMessage.h"

UserInterfaceDataMessage::UserInterfaceDataMessage()
{
    m_dataType = USER_INTERFACE_DATA_MESSAGE;
}

MessageBase* UserInterfaceDataMessage::Clone() const
{
    auto* copy = new UserInterfaceDataMessage;
    copy->Copy(*this);
    copy->m_text = m_text;
    return copy;
}
