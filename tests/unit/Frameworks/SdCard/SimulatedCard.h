#ifndef TESTS_UNIT_FRAMEWORKS_SDCARD_SIMULATEDCARD_H
#define TESTS_UNIT_FRAMEWORKS_SDCARD_SIMULATEDCARD_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/SimulatedRoot.h"
#include "support/TempRoot.h"

// A fresh simulated board with an SD card slot. A present card is its nodes under <root>/dev and
// <root>/sys/block; pulling it removes them, as the kernel does when the card goes.
class SimulatedCard : public ::testing::Test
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

    std::string MountTable() const { return TempRoot::ReadText(m_root / "/etc/mtab"); }
    void SetMountTable(const std::string& text) { TempRoot::WriteText(m_root / "/etc/mtab", text); }
    // The file behind a board path.
    std::string Board(const std::string& path) const { return m_root / path; }

    SimulatedRoot m_root;
};

#endif
