#ifndef TESTS_UNIT_SUPPORT_LOGCAPTURE_H
#define TESTS_UNIT_SUPPORT_LOGCAPTURE_H

#include <memory>
#include <mutex>
#include <string>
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
    // Shared with the hook: a thread that took the hook before it was removed may still be in it when
    // the capture goes.
    struct Recorded
    {
        std::mutex lock;
        std::vector<Entry> entries;
    };
    std::shared_ptr<Recorded> m_recorded;
};

#endif
