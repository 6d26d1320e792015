/*
 * Construction sets the data type that marks an ADC status message.
 */
#include "Frameworks/Messaging/AdcStatusMessage.h"

AdcStatusMessage::AdcStatusMessage()
{
    m_dataType = ADC_STATUS_MESSAGE;
}

