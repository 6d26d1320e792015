#ifndef SYSTEM_SYSTEMCONTROL_SYSTEMCONFIGURATION_H
#define SYSTEM_SYSTEMCONTROL_SYSTEMCONFIGURATION_H

class SystemConfigurationFile;
class UserConfigurationFile;

// The process-wide holders of the loaded configuration. SystemControl sets the system configuration at
// every start of the system, before any other controller thread exists, and clears it when it exits,
// after all of them have ended; the controllers only read through it in between.

// Takes the file over; a file already held is cleared and deleted first. True when file is not null.
bool SetSystemConfiguration(SystemConfigurationFile* file);
SystemConfigurationFile* GetSystemConfiguration();

// The same for a user configuration, which nothing in the running system loads.
bool SetUserConfiguration(UserConfigurationFile* file);
UserConfigurationFile* GetUserConfiguration();

#endif
