/*
 * Holds one system and one user configuration in atomic pointers; the setters own and free what
 * they replace, the getters lend a bare pointer.
 */
#include "System/SystemControl/SystemConfiguration.h"

#include <atomic>

#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Configuration/UserConfigurationFile.h"

namespace
{
std::atomic<SystemConfigurationFile*> g_systemConfiguration{nullptr};
std::atomic<UserConfigurationFile*> g_userConfiguration{nullptr};
}  // namespace

bool SetSystemConfiguration(SystemConfigurationFile* file)
{
    SystemConfigurationFile* held = g_systemConfiguration.exchange(file);
    // Swapped out before the delete, so later loads cannot return the old file. Setting the held
    // file again deletes nothing; null frees it and returns false.
    if (held != nullptr && held != file)
    {
        held->Clear();
        delete held;
    }
    return file != nullptr;
}

SystemConfigurationFile* GetSystemConfiguration()
{
    return g_systemConfiguration.load();
}

bool SetUserConfiguration(UserConfigurationFile* file)
{
    UserConfigurationFile* held = g_userConfiguration.exchange(file);
    if (held != nullptr && held != file)
    {
        held->Clear();
        delete held;
    }
    return file != nullptr;
}

UserConfigurationFile* GetUserConfiguration()
{
    return g_userConfiguration.load();
}
