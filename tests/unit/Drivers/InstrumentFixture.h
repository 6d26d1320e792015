#ifndef TESTS_UNIT_DRIVERS_INSTRUMENTFIXTURE_H
#define TESTS_UNIT_DRIVERS_INSTRUMENTFIXTURE_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/SimulatedRoot.h"
#include "support/StreamCapture.h"
#include "support/WaitUntil.h"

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

// Captures what the code under test prints on stdout and stderr until the first look at either, or
// until a failure gives the streams back (see StreamCapture).
class Console
{
public:
    Console() : m_out(STDOUT_FILENO), m_err(STDERR_FILENO) {}
    void Finish()
    {
        if (!m_done)
        {
            m_out.End();
            m_err.End();
            m_outText = m_out.Text();
            m_errText = m_err.Text();
            m_done = true;
        }
    }
    const std::string& Out()
    {
        Finish();
        return m_outText;
    }
    const std::string& Err()
    {
        Finish();
        return m_errText;
    }
    // Waits, at most bound, until stderr holds text, and goes on capturing.
    bool WaitForErr(const std::string& text, std::chrono::milliseconds bound) const
    {
        return WaitUntil([&] { return m_err.Text().find(text) != std::string::npos; }, bound);
    }

private:
    StreamCapture m_out;
    StreamCapture m_err;
    bool m_done = false;
    std::string m_outText;
    std::string m_errText;
};

#endif
