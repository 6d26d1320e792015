/*
 * Keeps each logged text with its level, controller and logging thread from construction to
 * destruction. The hook runs in the thread that logs, so one mutex guards the entries, and the
 * queries work on a copy taken under it.
 */
#include "support/LogCapture.h"

LogCapture::LogCapture()
{
    MessageController::SetLogHook([this](const StdString& text, LogLevel level, ControllerType controller) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.push_back(Entry{text, level, controller, std::this_thread::get_id()});
    });
}

LogCapture::~LogCapture()
{
    // The hook holds this, so it is replaced before the members it writes to are destroyed.
    MessageController::SetLogHook(nullptr);
}

std::vector<LogCapture::Entry> LogCapture::Entries() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries;
}

std::vector<std::string> LogCapture::Texts() const
{
    std::vector<std::string> texts;
    for (const Entry& entry : Entries())
    {
        texts.push_back(entry.text);
    }
    return texts;
}

int LogCapture::Count(const std::string& text) const
{
    int n = 0;
    for (const Entry& entry : Entries())
    {
        n += (entry.text == text) ? 1 : 0;
    }
    return n;
}

int LogCapture::CountContaining(const std::string& part) const
{
    int n = 0;
    for (const Entry& entry : Entries())
    {
        n += (entry.text.find(part) != std::string::npos) ? 1 : 0;
    }
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
}
