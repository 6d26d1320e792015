#ifndef SYSTEM_SYSTEMMONITOR_REMOTEINDICATORACKTIMER_H
#define SYSTEM_SYSTEMMONITOR_REMOTEINDICATORACKTIMER_H

#include "Frameworks/Threading/BaseTimer.h"

// SystemMonitor's wait for the lamp controller's acknowledgement of a colour request: on expiry it
// posts an AckTimerExpiredMessage straight to SystemMonitor.
class RemoteIndicatorAckTimer final : public BaseTimer
{
public:
    RemoteIndicatorAckTimer();
    // Wakes and waits out its threads first, so that no expiry runs into a timer being destroyed.
    ~RemoteIndicatorAckTimer() override;

    void OnTimerExpired() override;
};

#endif
