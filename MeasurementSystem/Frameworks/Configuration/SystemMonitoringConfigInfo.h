#ifndef FRAMEWORKS_CONFIGURATION_SYSTEMMONITORINGCONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_SYSTEMMONITORINGCONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The alert and alarm levels and the lamp's acknowledgement time-out.
class SystemMonitoringConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "SYSTEM_MONITOR_INFO";

    SystemMonitoringConfigInfo() = default;
    ~SystemMonitoringConfigInfo() override = default;
};

#endif
