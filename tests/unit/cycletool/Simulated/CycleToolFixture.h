#ifndef TESTS_UNIT_CYCLETOOL_SIMULATED_CYCLETOOLFIXTURE_H
#define TESTS_UNIT_CYCLETOOL_SIMULATED_CYCLETOOLFIXTURE_H

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Drivers/InstrumentFixture.h"
#include "Drivers/StepperDriverMotor.h"
#include "cycletool/DataLog.h"

// A fresh simulated instrument per test, with the SD card slot: a present card is its nodes under
// <root>/dev and <root>/sys/block.
class CycleToolFixture : public InstrumentFixture
{
protected:
    void InsertCard()
    {
        TempRoot::WriteText(m_root / "/dev/mmcblk0", "");
        TempRoot::WriteText(m_root / "/dev/mmcblk0p1", "");
        std::filesystem::create_directories(m_root / "/sys/block/mmcblk0");
    }
    void PullCard()
    {
        std::filesystem::remove(m_root / "/dev/mmcblk0p1");
        std::filesystem::remove(m_root / "/dev/mmcblk0");
        std::filesystem::remove_all(m_root / "/sys/block/mmcblk0");
    }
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

    // The lines of text that start with prefix.
    static std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines(text))
        {
            if (line.compare(0, prefix.size(), prefix) == 0)
            {
                found.push_back(line);
            }
        }
        return found;
    }
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
        {
            lines.push_back(line);
        }
        return lines;
    }
};

#endif
