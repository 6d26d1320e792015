#include "Frameworks/Messaging/RemoteIndicatorControlMessage.h"

RemoteIndicatorControlMessage::RemoteIndicatorControlMessage()
{
    m_dataType = REMOTE_INDICATOR_SET_COLORS_DATA_MESSAGE;
}

MessageBase* RemoteIndicatorControlMessage::Clone() const
{
    auto* copy = new RemoteIndicatorControlMessage;
    copy->Copy(*this);
    copy->m_waterStatus = m_waterStatus;
    copy->m_analyzerStatus = m_analyzerStatus;
    copy->m_indicatorSelector = m_indicatorSelector;
    return copy;
}
