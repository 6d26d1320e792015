/*
 * Turns the timer's expiry into an AckTimerExpiredMessage for SystemMonitor.
 */
#include "System/SystemMonitor/RemoteIndicatorAckTimer.h"

#include <memory>

#include "Frameworks/Messaging/AckTimerExpiredMessage.h"

RemoteIndicatorAckTimer::RemoteIndicatorAckTimer()
{
    SetName(GetControllerName(Controller::SystemMonitor) + "_RemoteIndicatorAckTimer");
}

RemoteIndicatorAckTimer::~RemoteIndicatorAckTimer()
{
    // Stopped here because the OnTimerExpired override is gone once the base destructor runs.
    Stop();
}

void RemoteIndicatorAckTimer::OnTimerExpired()
{
    auto expired = std::make_unique<AckTimerExpiredMessage>();
    expired->SetValue(0);
    // After a failed send, expired still owns the message and deletes it.
    if (expired->SendToSystemMonitor())
    {
        // SystemMonitor's queue owns it now.
        expired.release();
    }
}
