#ifndef TESTS_UNIT_CYCLETOOL_SIMULATED_CYCLETOOLFIXTURE_H
#define TESTS_UNIT_CYCLETOOL_SIMULATED_CYCLETOOLFIXTURE_H

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Drivers/InstrumentFixture.h"
#include "Drivers/StepperDriverMotor.h"
#include "cycletool/DataLog.h"
#include "cycletool/TextLines.h"
#include "support/CardSlot.h"

// A fresh simulated instrument per test, with the SD card slot.
class CycleToolFixture : public InstrumentFixture
{
protected:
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
};

#endif
