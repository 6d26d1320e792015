#ifndef FRAMEWORKS_CONFIGURATION_USERCONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_USERCONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The one section of the user configuration document.
class UserConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "USER_CONFIG_INFO";

    UserConfigInfo() = default;
    ~UserConfigInfo() override = default;
};

#endif
