/*
 * Adds only a section name to ConfigurationBase: SystemConfigurationFile looks the element up
 * under that name and the inherited GetXML reads it.
 */
#ifndef FRAMEWORKS_CONFIGURATION_REMOTEINDICATORCONTROLCONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_REMOTEINDICATORCONTROLCONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The remote indicator's sounds and loop parameters.
class RemoteIndicatorControlConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "REMOTE_INDICATOR_INFO";

    RemoteIndicatorControlConfigInfo() = default;
    ~RemoteIndicatorControlConfigInfo() override = default;
};

#endif
