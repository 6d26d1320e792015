#ifndef TESTS_UNIT_SUPPORT_CARDSLOT_H
#define TESTS_UNIT_SUPPORT_CARDSLOT_H

#include <filesystem>
#include <string>

#include "support/TempRoot.h"

// The SD card slot of a simulated board under root. A present card is its nodes under <root>/dev and
// <root>/sys/block; pulling it removes them, as the kernel does when the card goes.
inline void InsertSimulatedCard(const std::string& root)
{
    TempRoot::WriteText(root + "/dev/mmcblk0", "");
    TempRoot::WriteText(root + "/dev/mmcblk0p1", "");
    std::filesystem::create_directories(root + "/sys/block/mmcblk0");
}

inline void PullSimulatedCard(const std::string& root)
{
    std::filesystem::remove(root + "/dev/mmcblk0p1");
    std::filesystem::remove(root + "/dev/mmcblk0");
    std::filesystem::remove_all(root + "/sys/block/mmcblk0");
}

#endif
