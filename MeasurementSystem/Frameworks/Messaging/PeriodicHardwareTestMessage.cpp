/*
 * Sets the data type by which the router finds the subscribers.
 */
#include "Frameworks/Messaging/PeriodicHardwareTestMessage.h"

PeriodicHardwareTestMessage::PeriodicHardwareTestMessage()
{
    m_dataType = PERIODIC_HARDWARE_TEST_DATA_MESSAGE;
}

