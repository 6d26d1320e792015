#ifndef TESTS_UNIT_SYSTEM_PROBES_H
#define TESTS_UNIT_SYSTEM_PROBES_H

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Threading/ThreadControl.h"
#include "support/StreamCapture.h"
#include "support/WaitUntil.h"

using Clock = std::chrono::steady_clock;

// What the probes of one test saw, in the order it happened, with when.
class Journal
{
public:
    struct Event
    {
        std::string thread;
        std::string what;
        Clock::time_point when;
    };

    void Add(const std::string& thread, const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(Event{thread, what, Clock::now()});
        m_changed.notify_all();
    }

    std::vector<Event> Events() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }

    // The threads that saw what, in order.
    std::vector<std::string> ThreadsThat(const std::string& what) const
    {
        std::vector<std::string> threads;
        for (const Event& event : Events())
        {
            if (event.what == what)
            {
                threads.push_back(event.thread);
            }
        }
        return threads;
    }

    int Count(const std::string& thread, const std::string& what) const
    {
        int n = 0;
        for (const Event& event : Events())
        {
            n += (event.thread == thread && event.what == what) ? 1 : 0;
        }
        return n;
    }

    // Waits, at most timeout, until done(events) holds.
    bool WaitFor(const std::function<bool(const std::vector<Event>&)>& done, std::chrono::seconds timeout) const
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return done(m_events); });
    }

    bool WaitForCount(const std::string& what, size_t count, std::chrono::seconds timeout) const
    {
        return WaitFor(
            [&](const std::vector<Event>& events) {
                size_t n = 0;
                for (const Event& event : events)
                {
                    n += event.what == what ? 1 : 0;
                }
                return n >= count;
            },
            timeout);
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.clear();
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// A controller thread that does nothing but follow the state commands and write down every message,
// its kill, its end and its deletion.
class ResetProbe : public ThreadControl
{
public:
    ResetProbe(ControllerType type, Journal& journal, std::vector<DataMessageType> types = {})
        : m_journal(journal), m_types(std::move(types))
    {
        SetName(ControllerNames[type]);
        if (!CreateThread())
        {
            Detach();
        }
    }
    ~ResetProbe() override { m_journal.Add(GetName(), "deleted"); }

    bool Initialize() override
    {
        const bool initialized = ThreadControl::Initialize();
        DoRegistration();
        m_journal.Add(GetName(), "started");
        return initialized;
    }
    bool DoRegistration() override
    {
        for (DataMessageType type : m_types)
        {
            SubscribeDataMessage(type);
        }
        return true;
    }
    bool ProcessCommandMessage(CommandMessage* message) override
    {
        const int command = message->GetCommand();
        m_journal.Add(GetName(), GetCommandName(command));
        if (command >= MOVE_TO_IDLE && command <= MOVE_TO_TEST)
        {
            ChangeState(static_cast<SystemState>(command + 1));
        }
        return true;
    }
    bool ProcessDataMessage(DataMessage* message) override
    {
        m_journal.Add(GetName(), GetDataMessageTypeName(message->GetDataType()));
        return true;
    }
    bool ProcessTimeOut() override { return true; }
    void Kill() override
    {
        m_journal.Add(GetName(), "killed");
        ThreadControl::Kill();
    }
    int Exit() override
    {
        m_journal.Add(GetName(), "exited");
        return ThreadControl::Exit();
    }

private:
    Journal& m_journal;
    std::vector<DataMessageType> m_types;
};

// The reset's pauses, shortened, for the tests that do not time them (Pause::SetWaitFunction).
inline void ShortPause(unsigned /*seconds*/)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

inline int CountEntries(const char* directory)
{
    int n = 0;
    if (DIR* entries = opendir(directory))
    {
        while (struct dirent* entry = readdir(entries))
        {
            n += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(entries);
    }
    return n;
}

// Threads and open descriptors of this process (the directory scan's own descriptor included).
inline int ThreadCount()
{
    return CountEntries("/proc/self/task");
}
// pthread_join returns when the ending thread's id word is cleared, which the kernel does just before it
// drops the thread from /proc/self/task (qemu-user well before: its host thread has its own exit still to
// run), so counts are compared once they settle.
inline bool ThreadCountComesBackTo(int threads, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    return WaitUntil([threads] { return ThreadCount() == threads; }, timeout);
}
// The threads of this process at rest, with those a sanitizer starts of its own: TSan starts one with the
// process's first thread, which a test run alone would otherwise count against the code under test.
inline int ThreadCountAtRest()
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread first([released] { released.wait(); });
    const int threads = ThreadCount() - 1;
    release.set_value();
    first.join();
    return threads;
}
inline int DescriptorCount()
{
    return CountEntries("/proc/self/fd");
}

// Sends everything written to stderr (the system log's LOG_PERROR copy), or to another descriptor such
// as stdout, to a file while it lives; a failure gives the descriptor back (see StreamCapture).
class StderrCapture : public StreamCapture
{
public:
    explicit StderrCapture(const std::string& path, int descriptor = STDERR_FILENO)
        : StreamCapture(descriptor, path)
    {
    }

    // The texts of the system-log entries ("Veradune[pid]: <time> :: <text>") so far.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        const std::string text = Text();
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
        {
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            const size_t marker = line.find(" :: ");
            if (line.compare(0, 9, "Veradune[") == 0 && marker != std::string::npos)
            {
                entries.push_back(line.substr(marker + 4));
            }
        }
        return entries;
    }
    bool WaitForEntry(const std::string& entry, std::chrono::milliseconds timeout) const
    {
        return WaitUntil(
            [&] {
                for (const std::string& e : Entries())
                {
                    if (e == entry)
                    {
                        return true;
                    }
                }
                return false;
            },
            timeout);
    }
};

#endif
