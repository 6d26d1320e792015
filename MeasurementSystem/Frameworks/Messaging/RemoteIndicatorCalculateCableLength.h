#ifndef FRAMEWORKS_MESSAGING_REMOTEINDICATORCALCULATECABLELENGTH_H
#define FRAMEWORKS_MESSAGING_REMOTEINDICATORCALCULATECABLELENGTH_H

#include "Frameworks/Messaging/DataMessage.h"

// Asks the lamp controller for the cable length; nothing sends it.
class RemoteIndicatorCalculateCableLength : public DataMessage
{
public:
    RemoteIndicatorCalculateCableLength();
    ~RemoteIndicatorCalculateCableLength() override = default;

    MessageBase* Clone() const override;

private:
    int m_value = 0;
};

#endif
