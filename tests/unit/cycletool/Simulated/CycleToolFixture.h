#ifndef TESTS_UNIT_CYCLETOOL_SIMULATED_CYCLETOOLFIXTURE_H
#define TESTS_UNIT_CYCLETOOL_SIMULATED_CYCLETOOLFIXTURE_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "Drivers/Delay.h"
#include "Drivers/InstrumentFixture.h"
#include "Drivers/StepperDriverMotor.h"
#include "Platform/BoardWiring.h"
#include "cycletool/DataLog.h"
#include "cycletool/TextLines.h"
#include "support/CardSlot.h"
#include "support/WaitUntil.h"

// A fresh simulated instrument per test, with the SD card slot.
class CycleToolFixture : public InstrumentFixture
{
protected:
    void TearDown() override
    {
        SetDelayWaitFunction(nullptr);
        ResumeDelays();
    }

    // The instrument's time held (after a Restart too), moved on only by the drivers' sleeps, each by its
    // length, and by the test: the pump turns as far as the code under test asked for, however late a
    // loaded machine runs it. For tests where one thread at a time sleeps in a driver.
    void HoldTime()
    {
        Model().HoldTime();
        SetDelayWaitFunction(&AdvanceInstrumentTime);
    }

    // Runs home, a homing of the pump, on a thread of its own with the time held (HoldTime), the test
    // turning the pump: onto the home flag once homing has read the sensor away from it twice (a timed
    // poll saw the pump move), past it once homing has read the flag three times (the read that found it
    // and two of the wait for its end). Each phase sees the flag as a turning pump shows it, however late
    // the polling thread runs. Homing's result.
    bool HomeTurningByHand(const std::function<bool()>& home)
    {
        const int line = Board::kHomeSensor.Number();
        const uint64_t away = Model().ValueReads(line, 1);
        const uint64_t onFlag = Model().ValueReads(line, 0);
        std::future<bool> homing = std::async(std::launch::async, home);
        const auto ended = [&homing] {
            return homing.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        // Homing ends by itself within seconds, also where it never sees what it waits for.
        const bool seen = WaitUntil([&] { return ended() || Model().ValueReads(line, 1) >= away + 2; }, kHomingBound);
        TurnPumpTo(kFlagMiddle);
        const bool found =
            seen && WaitUntil([&] { return ended() || Model().ValueReads(line, 0) >= onFlag + 3; }, kHomingBound);
        TurnPumpTo(kPastFlag);
        if (!found || !WaitUntil(ended, kHomingBound))
        {
            ADD_FAILURE() << "homing did not end by itself";
            StopDelays();  // each of its phases looks at the stop
        }
        return homing.get();
    }

    // The default home flag lies at 180 to 200 degrees.
    static constexpr double kFlagMiddle = 190.0;
    static constexpr double kPastFlag = 210.0;

    void InsertCard() { InsertSimulatedCard(m_root.Path()); }
    void PullCard() { PullSimulatedCard(m_root.Path()); }
    // A pump wired as the cycle wires it.
    static std::unique_ptr<StepperDriverMotor> MakePump()
    {
        auto pump = std::make_unique<StepperDriverMotor>(1);
        pump->Init(0, 2, 0, 3);
        pump->InitCurrentLimitPins(0, 4, 0, 5, 0, 6, 7);
        return pump;
    }

    std::string MountTable() { return Read("/etc/mtab"); }
    void SetMountTable(const std::string& text) { TempRoot::WriteText(m_root / "/etc/mtab", text); }
    std::string DayFile() { return Read(DayFilePath(LocalTimeNow())); }

    // The exported lines and channels, by their folder names.
    std::vector<std::string> Exported()
    {
        std::vector<std::string> names;
        for (const char* folder : {"/sys/class/gpio", "/sys/class/pwm/pwmchip0"})
        {
            for (const auto& entry : std::filesystem::directory_iterator(m_root / folder))
            {
                if (entry.is_directory())
                {
                    names.push_back(entry.path().filename().string());
                }
            }
        }
        return names;
    }

private:
    static constexpr std::chrono::seconds kHomingBound{30};

    static void AdvanceInstrumentTime(unsigned ms)
    {
        dynamic_cast<SimulatedPlatform&>(Platform::Get()).Instrument().AdvanceTime(std::chrono::milliseconds(ms));
    }

    // With the time held: on to angle at the running pump's rate; nothing when it stands.
    void TurnPumpTo(double angle)
    {
        const double rate = Model().PumpDegreesPerSecond();
        const double from = Model().PumpAngle();
        if (rate > 0.0 && angle > from)
        {
            Model().AdvanceTime(std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::duration<double>((angle - from) / rate)));
        }
    }
};

#endif
