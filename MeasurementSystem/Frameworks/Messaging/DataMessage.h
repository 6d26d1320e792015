#ifndef FRAMEWORKS_MESSAGING_DATAMESSAGE_H
#define FRAMEWORKS_MESSAGING_DATAMESSAGE_H

#include "Frameworks/Messaging/MessageBase.h"

// A message carrying one DataMessageType and a direction; one subclass per type holds the payload.
class DataMessage : public MessageBase
{
public:
    DataMessage();
    ~DataMessage() override = default;

    // -1 until the subclass sets its own type.
    int GetDataType() const { return m_dataType; }
    void SetDataType(DataMessageType type) { m_dataType = type; }
    int GetDirection() const { return m_direction; }
    void SetDirection(MessageDirection direction) { m_direction = direction; }

    void Copy(const DataMessage& other);

protected:
    DataMessage(const DataMessage&) = default;

    int m_direction = REQUEST_DIRECTION;
    int m_dataType = -1;
};

#endif
