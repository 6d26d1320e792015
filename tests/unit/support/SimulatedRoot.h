#ifndef TESTS_UNIT_SUPPORT_SIMULATEDROOT_H
#define TESTS_UNIT_SUPPORT_SIMULATEDROOT_H

#include <chrono>
#include <memory>
#include <string>

#include "Drivers/Delay.h"
#include "Platform/Platform.h"
#include "Platform/Simulation/SimulatedPlatform.h"
#include "support/TempRoot.h"

// A fresh temporary root with the simulated instrument on it, installed as the platform for as long as
// it lives.
class SimulatedRoot
{
public:
    SimulatedRoot() { Start(); }
    ~SimulatedRoot() { Stop(); }
    SimulatedRoot(const SimulatedRoot&) = delete;
    SimulatedRoot& operator=(const SimulatedRoot&) = delete;

    const std::string& Path() const { return m_root.Path(); }
    // Path() + relative (relative starts with '/').
    std::string operator/(const std::string& relative) const { return m_root / relative; }

    SimulatedPlatform& Simulation() { return *m_platform; }
    InstrumentModel& Model() { return m_platform->Instrument(); }

    // The instrument's time held (InstrumentModel::HoldTime), and with it the monotonic clock of the code
    // under test; each sleep of a driver moves it on by its length in place of a real sleep, until the
    // instrument restarts or ends. A motor turns as far, and a time bound ends as late, as the code under
    // test asked for, however late a loaded machine runs it. For tests where one thread at a time sleeps
    // in a driver.
    void HoldTime()
    {
        Model().HoldTime();
        SetDelayWaitFunction(&AdvanceInstalledTime);
    }

    void WriteKnobs(const std::string& knobs) { TempRoot::WriteText(m_root / "/simulation/instrument.conf", knobs); }
    // A new instrument on the same root; knobs that decide what exists must be in place before it starts.
    void Restart(const std::string& knobs)
    {
        Stop();
        WriteKnobs(knobs);
        Start();
    }

private:
    void Start()
    {
        m_platform = std::make_unique<SimulatedPlatform>(m_root.Path());
        Platform::Install(m_platform.get());
    }
    void Stop()
    {
        SetDelayWaitFunction(nullptr);
        Platform::Install(nullptr);
        m_platform.reset();
    }

    static void AdvanceInstalledTime(unsigned ms)
    {
        dynamic_cast<SimulatedPlatform&>(Platform::Get()).Instrument().AdvanceTime(std::chrono::milliseconds(ms));
    }

    TempRoot m_root;
    std::unique_ptr<SimulatedPlatform> m_platform;
};

#endif
