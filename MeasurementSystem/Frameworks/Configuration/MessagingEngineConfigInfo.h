/*
 * Gives the messaging engine's section a type of its own, which SystemConfigurationFile's
 * ReadSection template finds by kSectionName; the parsing is inherited from ConfigurationBase.
 */
#ifndef FRAMEWORKS_CONFIGURATION_MESSAGINGENGINECONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_MESSAGINGENGINECONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The router's section; loaded, no key is read.
class MessagingEngineConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "MESSAGING_ENGINE_INFO";

    MessagingEngineConfigInfo() = default;
    ~MessagingEngineConfigInfo() override = default;
};

#endif
