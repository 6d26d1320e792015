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

// Wall-clock seconds since a moment, for the bounds that are the behaviour itself.
inline double SecondsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A fresh simulated instrument per test, with the SD card slot.
class CycleToolFixture : public InstrumentFixture
{
protected:
    void TearDown() override
    {
        SetDelayWaitFunction(nullptr);
        ResumeDelays();
    }

    // The instrument's time held, and the drivers' sleeps moving it on (SimulatedRoot::HoldTime); again
    // after each Restart.
    void HoldTime() { m_root.HoldTime(); }

    // Runs home, a homing of the pump, on a thread of its own with the time held (HoldTime); the test moves
    // the instrument's time, and with it the pump and homing's clock, on by a tick each time homing has
    // read the sensor. Homing sees the pump turn as on an idle machine, with several reads on the flag,
    // however late its thread runs. Homing's result.
    bool HomeWithTimeHeld(const std::function<bool()>& home)
    {
        std::future<bool> homing = std::async(std::launch::async, home);
        const auto ended = [&homing] {
            return homing.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        uint64_t reads = SensorReads();
        // Each of homing's phases ends within two seconds of its clock.
        for (int tick = 0;; ++tick)
        {
            if (tick == kMostHomingTicks ||
                !WaitUntil([&] { return ended() || SensorReads() > reads; }, std::chrono::seconds(30)))
            {
                ADD_FAILURE() << "homing did not end by itself, " << tick << " ticks in";
                StopDelays();  // each of its phases looks at the stop
                break;
            }
            if (ended())
            {
                break;
            }
            reads = SensorReads();
            Model().AdvanceTime(kHomingTick);
        }
        return homing.get();
    }
    // 3.6 degrees of the pump at 360 degrees per second: several reads on the flag, which is 20 wide.
    static constexpr std::chrono::milliseconds kHomingTick{10};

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
    // A minute of the instrument's time.
    static constexpr int kMostHomingTicks = 6000;

    uint64_t SensorReads()
    {
        const int line = Board::kHomeSensor.Number();
        return Model().ValueReads(line, 0) + Model().ValueReads(line, 1);
    }
};

#endif
