#ifndef FRAMEWORKS_CONFIGURATION_LOGGINGCONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_LOGGINGCONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The logging thread's levels, data-file formats, names and folder.
class LoggingConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "LOGGING_INFO";

    LoggingConfigInfo() = default;
    ~LoggingConfigInfo() override = default;
};

#endif
