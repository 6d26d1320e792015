#ifndef FRAMEWORKS_CONFIGURATION_DEVICEMONITORCONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_DEVICEMONITORCONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The device monitor's section; loaded, no key is read.
class DeviceMonitorConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "DEVICE_MONITOR_INFO";

    DeviceMonitorConfigInfo() = default;
    ~DeviceMonitorConfigInfo() override = default;
};

#endif
