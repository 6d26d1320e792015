#ifndef SYSTEM_REMOTEINDICATORCONTROL_REMOTEINDICATORCONTROL_H
#define SYSTEM_REMOTEINDICATORCONTROL_REMOTEINDICATORCONTROL_H

#include <memory>

#include "Frameworks/Threading/ThreadControl.h"

class RemoteIndicator;
class RemoteIndicatorControlMessage;

// Drives the remote indicator lamp and its speaker from the analyzer and water statuses. Waits for
// messages for ever. Owns the lamp for the life of its thread.
//
// Statuses: 0 none (only with 0 for the other: all LEDs), 1 normal, 2 alert, 3 alarm or fault. Each
// colour request is acknowledged, whether or not the lamp could show it. Colour changes and sound
// commands block this thread while a playing sound is stopped (1 to 5 s).
class RemoteIndicatorControl final : public ThreadControl
{
public:
    // Starts the thread.
    RemoteIndicatorControl();
    // Releases the lamp (its lines, and its sound).
    ~RemoteIndicatorControl() override;

    bool Initialize() override;
    bool DoRegistration() override;
    bool ProcessDataMessage(DataMessage* message) override;

    // The lamp's colour code of an analyzer and a water status; -1 for a combination it has none for.
    static int ColorCode(int analyzerStatus, int waterStatus);

private:
    bool ReadSettingsAndStartTheLamp();
    // Takes the statuses the request's selector names (0 both, 1 analyzer, other water) and shows
    // their code; an invalid combination is logged and changes nothing (true).
    bool ApplyColorStatus(const RemoteIndicatorControlMessage& request);
    bool RunTest(int item);
    void ControlAudio(int action, const StdString& fileName);

    std::unique_ptr<RemoteIndicator> m_remoteIndicator;
    int m_analyzerStatus = 1;
    int m_waterStatus = 1;
};

#endif
