/*
 * Gives the request the data type it is routed by.
 */
#include "Frameworks/Messaging/RemoteIndicatorCalculateCableLength.h"

RemoteIndicatorCalculateCableLength::RemoteIndicatorCalculateCableLength()
{
    m_dataType = REMOTE_INDICATOR_CALCULATE_CABLE_LENGTH_DATA_MESSAGE;
}

