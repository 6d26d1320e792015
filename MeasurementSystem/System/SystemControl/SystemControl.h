#ifndef SYSTEM_SYSTEMCONTROL_SYSTEMCONTROL_H
#define SYSTEM_SYSTEMCONTROL_SYSTEMCONTROL_H

#include <functional>
#include <vector>

#include "Frameworks/Threading/ThreadControl.h"
#include "Frameworks/Utilities/StdString.h"

// The supervising controller: loads the configuration, creates the eight other controller threads (the
// router first), registers every thread for every command, moves the system to IDLE, optionally starts
// measuring by itself, keeps measuring while running, and tears everything down on RESET_SYSTEM. main
// joins its thread and builds a new SystemControl whenever it has ended.
class SystemControl final : public ThreadControl
{
public:
    // Makes one controller thread (whose constructor starts it), or null when it cannot. The router must
    // be a MessagingControl.
    using ThreadFactory = std::function<ThreadControl*(ControllerType)>;

    // Starts the thread.
    SystemControl();
    ~SystemControl() override;

    bool Initialize() override;
    int Exit() override;
    bool DoRegistration() override;
    bool ProcessCommandMessage(CommandMessage* message) override;
    bool ProcessDataMessage(DataMessage* message) override;
    bool ProcessTimeOut() override;

    bool LoadSystemConfiguration();
    bool ReadConfiguration();
    bool HasSystemConfiguration() const;
    bool CreateThreads();
    bool AddThread(ThreadControl* thread);
    void RegisterAllCommands(ThreadControl* thread);
    void StartOperation();
    void ResetSystem();
    // Nothing calls it: a user configuration is never loaded in the running system.
    bool LoadUserConfiguration();

    // The threads created, in creation order.
    const std::vector<ThreadControl*>& GetThreads() const { return m_threads; }
    // Why the start failed, naming the configuration file and what is wrong with it; empty when it did
    // not fail. Nothing logs it here: the loop that builds the systems tells once per reason.
    const StdString& GetStartFailure() const { return m_startFailure; }

    // Replaces how the controllers are made (tests build systems of probe controllers); an empty
    // factory restores the real controllers. Set it only while no SystemControl runs.
    static void SetThreadFactory(ThreadFactory factory);
    // The real controller of that identity.
    static ThreadControl* CreateController(ControllerType type);

private:
    // After a failed creation: the threads made so far end at once, so that Exit can join them.
    void KillCreatedThreads();

    int m_defaultMeasurementTimeout = 360000;
    StdString m_userConfigFileLocation;
    int m_autoStartDelay = -1;
    bool m_autoStartMeasurement = false;
    std::vector<ThreadControl*> m_threads;
    StdString m_startFailure;
};

#endif
