/*
 * Holds the process-wide platform in an atomic pointer; while it is null, Get returns a
 * LinuxPlatform built on first use and kept until exit.
 */
#include "Platform/Platform.h"

#include <atomic>

#include "Platform/LinuxPlatform.h"

namespace
{
std::atomic<Platform*> g_installed{nullptr};
}

Platform& Platform::Get()
{
    Platform* installed = g_installed.load(std::memory_order_acquire);
    if (installed != nullptr)
    {
        return *installed;
    }
    static LinuxPlatform s_default;
    return s_default;
}

void Platform::Install(Platform* platform)
{
    g_installed.store(platform, std::memory_order_release);
}
