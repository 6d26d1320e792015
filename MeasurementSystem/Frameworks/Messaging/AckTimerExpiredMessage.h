#ifndef FRAMEWORKS_MESSAGING_ACKTIMEREXPIREDMESSAGE_H
#define FRAMEWORKS_MESSAGING_ACKTIMEREXPIREDMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"

// The lamp acknowledgement timer's expiry, posted straight to SystemMonitor.
class AckTimerExpiredMessage : public CloneableMessage<AckTimerExpiredMessage, DataMessage>
{
public:
    AckTimerExpiredMessage();
    ~AckTimerExpiredMessage() override = default;

    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value; }

    // Addresses the message from and to SystemMonitor and sends it, bypassing the router. False while
    // SystemMonitor cannot be resolved (no router, e.g. during a reset): the caller still owns it then.
    bool SendToSystemMonitor();

protected:
    AckTimerExpiredMessage(const AckTimerExpiredMessage&) = default;
    friend CloneableMessage;

private:
    int m_value = 0;
};

#endif
