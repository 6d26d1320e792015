#include "Frameworks/Messaging/RemoteIndicatorCalculateCableLength.h"

RemoteIndicatorCalculateCableLength::RemoteIndicatorCalculateCableLength()
{
    m_dataType = REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE;
}

MessageBase* RemoteIndicatorCalculateCableLength::Clone() const
{
    auto* copy = new RemoteIndicatorCalculateCableLength;
    copy->Copy(*this);
    copy->m_value = m_value;
    return copy;
}
