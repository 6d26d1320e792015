#ifndef FRAMEWORKS_CONFIGURATION_SYSTEMCONFIGURATIONFILE_H
#define FRAMEWORKS_CONFIGURATION_SYSTEMCONFIGURATIONFILE_H

#include "Frameworks/Configuration/DeviceMonitorConfigInfo.h"
#include "Frameworks/Configuration/GlobalConfigInfo.h"
#include "Frameworks/Configuration/LoggingConfigInfo.h"
#include "Frameworks/Configuration/MeasurementEngineConfigInfo.h"
#include "Frameworks/Configuration/MessagingEngineConfigInfo.h"
#include "Frameworks/Configuration/RemoteIndicatorControlConfigInfo.h"
#include "Frameworks/Configuration/SystemControlConfigInfo.h"
#include "Frameworks/Configuration/SystemMonitoringConfigInfo.h"
#include "Frameworks/Configuration/TestInterfaceConfigInfo.h"
#include "Frameworks/Configuration/WatchDogSystemConfigInfo.h"
#include "Frameworks/Configuration/WebDataInterfaceConfigInfo.h"
#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/XMLData.h"

// The loaded system configuration: owns its document and one object per section (null when the section
// failed to read). Parsed once, by one thread, before any reader exists; afterwards only read.
class SystemConfigurationFile : public XMLData
{
public:
    // The board path; open Platform::Path of it (GetDefaultPath).
    static constexpr const char* kConfigurationPath = "/usr/share/vetra/bin/configuration/analyzer.conf.xml";
    static StdString GetDefaultPath();

    SystemConfigurationFile() = default;
    SystemConfigurationFile(const SystemConfigurationFile&) = delete;
    SystemConfigurationFile& operator=(const SystemConfigurationFile&) = delete;
    ~SystemConfigurationFile() override;

    // Loads the file strictly; on success its document replaces the previous one (and its sections).
    // Logs nothing: a file that cannot be loaded makes the start fail, and GetError tells why.
    bool LoadFile(const StdString& path);
    // Parses every section; false without a document or without ROOT_ANALYZER. A missing section is
    // logged and leaves its pointer null.
    bool GetXML();
    // The file last given to LoadFile, which the readers name in their texts.
    const StdString& GetPath() const { return m_path; }
    // Why the last LoadFile or GetXML failed, to follow the file's name ("cannot be read: ...", "is not
    // well formed: ...", "has no ROOT_ANALYZER element"); empty after success.
    const StdString& GetError() const { return m_error; }
    // Reads one section from the root's level, sections in any order.
    bool GetSection(ConfigurationBase* section, const StdString& name);
    // No writing of the system configuration exists.
    bool SetXML() { return false; }

    GlobalConfigInfo* GetGlobalConfigInfo() const { return m_globalConfigInfo; }
    DeviceMonitorConfigInfo* GetDeviceMonitorConfigInfo() const { return m_deviceMonitorConfigInfo; }
    LoggingConfigInfo* GetLoggingConfigInfo() const { return m_loggingConfigInfo; }
    MeasurementEngineConfigInfo* GetMeasurementEngineConfigInfo() const { return m_measurementEngineConfigInfo; }
    MessagingEngineConfigInfo* GetMessagingEngineConfigInfo() const { return m_messagingEngineConfigInfo; }
    RemoteIndicatorControlConfigInfo* GetRemoteIndicatorControlConfigInfo() const
    {
        return m_remoteIndicatorControlConfigInfo;
    }
    SystemControlConfigInfo* GetSystemControlConfigInfo() const { return m_systemControlConfigInfo; }
    SystemMonitoringConfigInfo* GetSystemMonitoringConfigInfo() const { return m_systemMonitoringConfigInfo; }
    TestInterfaceConfigInfo* GetTestInterfaceConfigInfo() const { return m_testInterfaceConfigInfo; }
    WebDataInterfaceConfigInfo* GetWebDataInterfaceConfigInfo() const { return m_webDataInterfaceConfigInfo; }
    WatchDogSystemConfigInfo* GetWatchDogSystemConfigInfo() const { return m_watchDogSystemConfigInfo; }

    // Deletes every section and the document. Readers must not keep section or item pointers past it.
    void ClearSections();
    void Clear() { ClearSections(); }

private:
    template <typename Section>
    void ReadSection(Section*& slot, const char* className);

    StdString m_path;
    StdString m_error;
    DeviceMonitorConfigInfo* m_deviceMonitorConfigInfo = nullptr;
    GlobalConfigInfo* m_globalConfigInfo = nullptr;
    LoggingConfigInfo* m_loggingConfigInfo = nullptr;
    MeasurementEngineConfigInfo* m_measurementEngineConfigInfo = nullptr;
    MessagingEngineConfigInfo* m_messagingEngineConfigInfo = nullptr;
    RemoteIndicatorControlConfigInfo* m_remoteIndicatorControlConfigInfo = nullptr;
    SystemControlConfigInfo* m_systemControlConfigInfo = nullptr;
    SystemMonitoringConfigInfo* m_systemMonitoringConfigInfo = nullptr;
    TestInterfaceConfigInfo* m_testInterfaceConfigInfo = nullptr;
    WebDataInterfaceConfigInfo* m_webDataInterfaceConfigInfo = nullptr;
    WatchDogSystemConfigInfo* m_watchDogSystemConfigInfo = nullptr;
};

#endif
