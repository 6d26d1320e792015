#ifndef FRAMEWORKS_CONFIGURATION_WEBDATAINTERFACECONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_WEBDATAINTERFACECONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The web interface's section; loaded, no key is read.
class WebDataInterfaceConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "WEB_INTERFACE_INFO";

    WebDataInterfaceConfigInfo() = default;
    ~WebDataInterfaceConfigInfo() override = default;
};

#endif
