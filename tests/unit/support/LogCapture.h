#ifndef TESTS_UNIT_SUPPORT_LOGCAPTURE_H
#define TESTS_UNIT_SUPPORT_LOGCAPTURE_H

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Frameworks/Messaging/MessageController.h"

// Records every text that passes the log call while it lives (through the log hook).
class LogCapture
{
public:
    struct Entry
    {
        std::string text;
        LogLevel level;
        ControllerType controller;
        // The thread that logged it.
        std::thread::id thread;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const;
    std::vector<std::string> Texts() const;
    // How many recorded texts are exactly text.
    int Count(const std::string& text) const;
    // How many recorded texts contain part.
    int CountContaining(const std::string& part) const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

#endif
