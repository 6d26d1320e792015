/*
 * Gives the card tests a simulated root of their own, whose card slot they fill or empty and whose
 * mount table they read and rewrite as plain text.
 */
#ifndef TESTS_UNIT_FRAMEWORKS_SDCARD_SIMULATEDCARD_H
#define TESTS_UNIT_FRAMEWORKS_SDCARD_SIMULATEDCARD_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/CardSlot.h"
#include "support/SimulatedRoot.h"
#include "support/TempRoot.h"

// A fresh simulated board with an SD card slot.
class SimulatedCard : public ::testing::Test
{
protected:
    void InsertCard() { InsertSimulatedCard(m_root.Path()); }
    void PullCard() { PullSimulatedCard(m_root.Path()); }

    std::string MountTable() const { return TempRoot::ReadText(m_root / "/etc/mtab"); }
    // Touches the table only, not the slot, so a test can list a mount without any card being
    // present.
    void SetMountTable(const std::string& text) { TempRoot::WriteText(m_root / "/etc/mtab", text); }
    // The file behind a board path.
    std::string Board(const std::string& path) const { return m_root / path; }

    SimulatedRoot m_root;
};

#endif
