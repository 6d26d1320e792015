#ifndef FRAMEWORKS_CONFIGURATION_GLOBALCONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_GLOBALCONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The analyzer's identity, read by the test interface; without the section every key takes its default.
class GlobalConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "GENERAL_INFO";

    GlobalConfigInfo() = default;
    ~GlobalConfigInfo() override = default;
};

#endif
