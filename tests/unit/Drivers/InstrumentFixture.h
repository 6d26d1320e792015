#ifndef TESTS_UNIT_DRIVERS_INSTRUMENTFIXTURE_H
#define TESTS_UNIT_DRIVERS_INSTRUMENTFIXTURE_H

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/SimulatedRoot.h"

// A fresh simulated instrument in a temporary root for every test, installed as the platform.
class InstrumentFixture : public ::testing::Test
{
protected:
    // Knobs must be in place before the instrument starts when they decide what exists.
    void Restart(const std::string& knobs) { m_root.Restart(knobs); }
    void WriteKnobs(const std::string& knobs) { m_root.WriteKnobs(knobs); }

    InstrumentModel& Model() { return m_root.Model(); }
    std::vector<std::string> Journal() { return Model().JournalEvents(); }

    // The journal entries written since mark (a size of an earlier Journal()).
    std::vector<std::string> JournalSince(size_t mark)
    {
        std::vector<std::string> all = Journal();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }

    // The entries that start with prefix, in order.
    std::vector<std::string> JournalMatching(const std::string& prefix, size_t mark = 0)
    {
        std::vector<std::string> found;
        for (const std::string& event : JournalSince(mark))
        {
            if (event.compare(0, prefix.size(), prefix) == 0)
            {
                found.push_back(event);
            }
        }
        return found;
    }

    bool Exists(const std::string& boardPath) { return TempRoot::Exists(m_root / boardPath); }
    std::string Read(const std::string& boardPath) { return TempRoot::ReadText(m_root / boardPath); }

    static int OpenDescriptors()
    {
        int count = 0;
        DIR* folder = opendir("/proc/self/fd");
        while (folder != nullptr && readdir(folder) != nullptr)
        {
            ++count;
        }
        if (folder != nullptr)
        {
            closedir(folder);
        }
        return count;
    }

    SimulatedRoot m_root;
};

// Captures what the code under test prints on stdout and stderr.
class Console
{
public:
    Console()
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
    }
    ~Console()
    {
        if (!m_done)
        {
            Finish();
        }
    }
    void Finish()
    {
        m_out = ::testing::internal::GetCapturedStdout();
        m_err = ::testing::internal::GetCapturedStderr();
        m_done = true;
    }
    const std::string& Out()
    {
        if (!m_done)
        {
            Finish();
        }
        return m_out;
    }
    const std::string& Err()
    {
        if (!m_done)
        {
            Finish();
        }
        return m_err;
    }

private:
    bool m_done = false;
    std::string m_out;
    std::string m_err;
};

#endif
