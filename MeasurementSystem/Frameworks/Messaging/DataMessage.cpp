/*
 * Marks messages as data and copies type and direction with the base fields.
 */
#include "Frameworks/Messaging/DataMessage.h"

DataMessage::DataMessage()
{
    m_isCommand = false;
}

void DataMessage::Copy(const DataMessage& other)
{
    MessageBase::Copy(other);
    m_dataType = other.m_dataType;
    m_direction = other.m_direction;
}
