#ifndef FRAMEWORKS_MESSAGING_REMOTEINDICATORCALCULATECABLELENGTH_H
#define FRAMEWORKS_MESSAGING_REMOTEINDICATORCALCULATECABLELENGTH_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"

// Asks the lamp controller for the cable length; nothing sends it.
class RemoteIndicatorCalculateCableLength : public CloneableMessage<RemoteIndicatorCalculateCableLength, DataMessage>
{
public:
    RemoteIndicatorCalculateCableLength();
    ~RemoteIndicatorCalculateCableLength() override = default;

protected:
    RemoteIndicatorCalculateCableLength(const RemoteIndicatorCalculateCableLength&) = default;
    friend CloneableMessage;

private:
    // Carried as it is; nothing reads it.
    [[maybe_unused]] int m_value = 0;
};

#endif
