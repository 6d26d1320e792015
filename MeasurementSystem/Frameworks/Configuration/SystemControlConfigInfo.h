/*
 * Binds the SYSTEM_CONTROL_INFO section name to what ConfigurationBase provides; the class adds no
 * data or logic of its own.
 */
#ifndef FRAMEWORKS_CONFIGURATION_SYSTEMCONTROLCONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_SYSTEMCONTROLCONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// System control's time-outs and auto-start.
class SystemControlConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "SYSTEM_CONTROL_INFO";

    SystemControlConfigInfo() = default;
    ~SystemControlConfigInfo() override = default;
};

#endif
