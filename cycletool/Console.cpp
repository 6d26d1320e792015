/*
 * Sends text to standard output and standard error under one shared lock, flushing before the lock
 * is released.
 */
#include "cycletool/Console.h"

#include <cstdio>
#include <mutex>

namespace
{
std::mutex& ConsoleLock()
{
    // Made on first use, so printing works even during the start-up of other static objects.
    static std::mutex lock;
    return lock;
}
}  // namespace

void ConsoleText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(ConsoleLock());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void ConsoleLine(const std::string& text)
{
    ConsoleText(text + "\n");
}

void ErrorLine(const std::string& text)
{
    // The line is built before locking, which keeps the lock short.
    const std::string line = text + "\n";
    std::lock_guard<std::mutex> lock(ConsoleLock());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
