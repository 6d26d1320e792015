#ifndef FRAMEWORKS_CONFIGURATION_WATCHDOGSYSTEMCONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_WATCHDOGSYSTEMCONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The watchdog's section: no element is read for it, so the file never creates one.
class WatchDogSystemConfigInfo : public ConfigurationBase
{
public:
    WatchDogSystemConfigInfo() = default;
    ~WatchDogSystemConfigInfo() override = default;
};

#endif
