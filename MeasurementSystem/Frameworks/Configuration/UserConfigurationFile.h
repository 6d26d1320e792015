#ifndef FRAMEWORKS_CONFIGURATION_USERCONFIGURATIONFILE_H
#define FRAMEWORKS_CONFIGURATION_USERCONFIGURATIONFILE_H

#include "Frameworks/Configuration/UserConfigInfo.h"
#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/XMLData.h"

// The user configuration document (ROOT_USER with one USER_CONFIG_INFO section). Owns its document and
// its section.
class UserConfigurationFile : public XMLData
{
public:
    // Relative to the working directory; used for an empty path.
    static constexpr const char* kDefaultPath = "./configuration/user.conf.xml";

    UserConfigurationFile() = default;
    UserConfigurationFile(const UserConfigurationFile&) = delete;
    UserConfigurationFile& operator=(const UserConfigurationFile&) = delete;
    ~UserConfigurationFile() override;

    bool LoadFile(const StdString& path);
    virtual bool GetXML();
    // No writing of the user configuration exists.
    virtual bool SetXML() { return false; }

    UserConfigInfo* GetUserConfigInfo() const { return m_userConfigInfo; }
    void Clear();

private:
    UserConfigInfo* m_userConfigInfo = nullptr;
};

#endif
