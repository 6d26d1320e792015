/*
 * Owns the simulated time, the knobs and the journal, and moves the registered parts through time
 * together. A session takes the lock and brings everything up to the present; after that, changes
 * made by a part reach the others through Settle, which also wakes waiting threads. WaitFor
 * repeats sync, test and wait, sleeping in real time or, while the clock is held, jumping straight
 * to the next foreseen change.
 */
#include "Platform/Simulation/InstrumentCore.h"

#include <algorithm>

namespace
{
// So that a knob change reaches a waiting poll.
const std::chrono::milliseconds kLongestWait(100);
}  // namespace

InstrumentCore::InstrumentCore(const std::string& root)
    : m_root(root),
      m_files(root),
      m_knobs(root + "/simulation/instrument.conf"),
      m_journal(root + "/simulation/journal.log"),
      m_now(Clock::now())
{
    std::vector<std::string> problems;
    m_knobs.Refresh(problems);
    // Problems in the knob file are journalled and do not stop construction.
    for (const std::string& problem : problems)
    {
        m_journal.Append("knobs " + problem);
    }
}

// The lock is taken in the initializer list, so the Sync in the body already runs under it.
InstrumentCore::Session::Session(InstrumentCore& core) : m_core(core), m_lock(core.m_lock)
{
    m_core.Sync(m_core.Present());
}

// A negative timeout waits without limit. The condition is tested before the deadline, so a zero
// timeout still tests it once and a change due exactly at the deadline counts as success.
bool InstrumentCore::Session::WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    const bool forever = timeoutMs < 0;
    const Clock::time_point deadline = m_core.Present() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    for (;;)
    {
        m_core.Sync(m_core.Present());
        if (done())
        {
            return true;
        }
        if (!forever && m_core.m_now >= deadline)
        {
            return false;
        }
        if (m_core.m_held)
        {
            // With a change foreseen in 30 ms and a deadline in 50 ms, time jumps to 30, the
            // condition is tested, and only if it fails does time move on towards 50.
            Clock::time_point next = m_core.PartsNextChange(m_core.m_now);
            if (!forever)
            {
                next = std::min(next, deadline);
            }
            if (next != Clock::time_point::max())
            {
                m_core.Sync(next);
                continue;
            }
            // Nothing foreseen: only a write from another thread (or a knob) can change anything.
            m_core.m_changed.wait_for(m_lock, kLongestWait);
            continue;
        }
        Clock::time_point wake = m_core.NextChange(m_core.m_now);
        if (!forever)
        {
            wake = std::min(wake, deadline);
        }
        // Waiting releases the lock, so other sessions can change the state meanwhile; the loop
        // therefore syncs and tests again after every wake-up.
        m_core.m_changed.wait_until(m_lock, wake);
    }
}

// Does nothing unless the clock is held, and ignores zero or negative lengths, so time cannot be
// moved back here.
void InstrumentCore::AdvanceTime(Clock::duration length)
{
    if (!m_held || length <= Clock::duration::zero())
    {
        return;
    }
    Sync(m_now + length);
    m_changed.notify_all();
}

void InstrumentCore::Add(InstrumentPart& part)
{
    m_parts.push_back(&part);
}

void InstrumentCore::Note(const std::string& event)
{
    m_journal.Append(event);
}

// Makes a single pass in the order the parts were added, then wakes the waiters to test their
// conditions again.
void InstrumentCore::Settle()
{
    for (InstrumentPart* part : m_parts)
    {
        part->Settle();
    }
    m_changed.notify_all();
}

bool InstrumentCore::IsMissing(const std::string& boardPath) const
{
    for (const std::string& missing : m_knobs.List("missing"))
    {
        // The added slash limits the match to whole path components: "/sys/class/gpio" covers
        // "/sys/class/gpio/pioA0" but not "/sys/class/gpiochip0".
        if (boardPath == missing || boardPath.compare(0, missing.size() + 1, missing + "/") == 0)
        {
            return true;
        }
    }
    return false;
}

void InstrumentCore::Sync(Clock::time_point now)
{
    std::vector<std::string> problems;
    if (m_knobs.Refresh(problems))
    {
        for (const std::string& problem : problems)
        {
            m_journal.Append("knobs " + problem);
        }
        m_journal.Append("knobs loaded");
    }
    // Comes after the knob refresh, so changed knobs are loaded even when no time has passed, and
    // parts never see a zero or negative step.
    if (now <= m_now)
    {
        return;
    }
    const double seconds = std::chrono::duration<double>(now - m_now).count();
    // Set before the parts advance, so the core's time already matches the one they are given.
    m_now = now;
    for (InstrumentPart* part : m_parts)
    {
        part->Advance(seconds, now);
    }
}

InstrumentCore::Clock::time_point InstrumentCore::PartsNextChange(Clock::time_point now) const
{
    Clock::time_point next = Clock::time_point::max();
    for (const InstrumentPart* part : m_parts)
    {
        next = std::min(next, part->NextChange(now));
    }
    return next;
}

InstrumentCore::Clock::time_point InstrumentCore::NextChange(Clock::time_point now) const
{
    // The cap makes a sleeping WaitFor sync, and so reread the knobs, at least every 100 ms even
    // when no part foresees a change.
    return std::min(now + kLongestWait, PartsNextChange(now));
}
