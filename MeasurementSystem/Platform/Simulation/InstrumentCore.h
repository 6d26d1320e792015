#ifndef PLATFORM_SIMULATION_INSTRUMENTCORE_H
#define PLATFORM_SIMULATION_INSTRUMENTCORE_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Simulation/BoardFiles.h"
#include "Platform/Simulation/InstrumentKnobs.h"
#include "Platform/Simulation/SimulationJournal.h"

// A chip or subsystem of the simulated instrument. Its state follows from what was written to it and
// from the time that has passed; the hooks run with the core's lock held.
class InstrumentPart
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~InstrumentPart() = default;

    // Time has moved on by seconds, to now.
    virtual void Advance(double /*seconds*/, Clock::time_point /*now*/) {}
    // Something was written: derive what follows from it and journal what changed.
    virtual void Settle() {}
    // The next moment at which it changes by itself; time_point::max() when none is foreseen.
    virtual Clock::time_point NextChange(Clock::time_point /*now*/) const { return Clock::time_point::max(); }
};

// What the parts of the simulated instrument share: one lock, one clock, the knobs, the journal and the
// board's files. Every call into the instrument is one Session, which holds the lock and first brings
// every part up to the present (knobs read again when they changed, time advanced); parts never open a
// session themselves.
class InstrumentCore
{
public:
    using Clock = InstrumentPart::Clock;

    explicit InstrumentCore(const std::string& root);
    InstrumentCore(const InstrumentCore&) = delete;
    InstrumentCore& operator=(const InstrumentCore&) = delete;

    class Session
    {
    public:
        explicit Session(InstrumentCore& core);
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        // Lets the lock go until something changes, then syncs again, until done() holds or the time-out
        // has passed (negative: no limit). Returns done()'s last result.
        bool WaitFor(const std::function<bool()>& done, int timeoutMs);

    private:
        InstrumentCore& m_core;
        std::unique_lock<std::mutex> m_lock;
    };

    // Parts advance and settle in the order they were added.
    void Add(InstrumentPart& part);

    // For tests, within a session: from now on the instrument's time no longer follows the clock. It
    // moves only while a session waits for a change, straight to the next one the parts foresee (or to
    // the end of the wait), so that what a waiting thread sees does not depend on when it gets a
    // processor.
    void HoldTime() { m_held = true; }
    // For tests, within a session, with the time held: moves it on by length, as a wait would, and wakes
    // the waiting sessions.
    void AdvanceTime(Clock::duration length);
    // Within a session: the held time, when it is held.
    bool HeldTime(Clock::time_point& now) const
    {
        now = m_now;
        return m_held;
    }

    // Within a session:
    const InstrumentKnobs& Knobs() const { return m_knobs; }
    const BoardFiles& Files() const { return m_files; }
    const std::string& Root() const { return m_root; }
    // The moment the session brought the instrument to.
    Clock::time_point Now() const { return m_now; }
    void Note(const std::string& event);
    // Every part settles after a write; waiting sessions wake.
    void Settle();
    // Paths named by the "missing" knob, and everything below them, do not exist.
    bool IsMissing(const std::string& boardPath) const;

    // Any time: the journal's events, oldest first.
    std::vector<std::string> JournalEvents() const { return m_journal.Events(); }

private:
    // The present: the clock's, or the held one.
    Clock::time_point Present() const { return m_held ? m_now : Clock::now(); }
    void Sync(Clock::time_point now);
    // The next change the parts foresee; time_point::max() when none.
    Clock::time_point PartsNextChange(Clock::time_point now) const;
    Clock::time_point NextChange(Clock::time_point now) const;

    std::string m_root;
    BoardFiles m_files;
    std::mutex m_lock;
    std::condition_variable m_changed;
    InstrumentKnobs m_knobs;
    SimulationJournal m_journal;
    std::vector<InstrumentPart*> m_parts;
    Clock::time_point m_now;
    bool m_held = false;
};

#endif
