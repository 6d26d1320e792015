#ifndef FRAMEWORKS_CONFIGURATION_TESTINTERFACECONFIGINFO_H
#define FRAMEWORKS_CONFIGURATION_TESTINTERFACECONFIGINFO_H

#include "Frameworks/Configuration/ConfigurationBase.h"

// The test-server link; without the section every key takes its default.
class TestInterfaceConfigInfo : public ConfigurationBase
{
public:
    static constexpr const char* kSectionName = "TEST_INTERFACE_INFO";

    TestInterfaceConfigInfo() = default;
    ~TestInterfaceConfigInfo() override = default;
};

#endif
