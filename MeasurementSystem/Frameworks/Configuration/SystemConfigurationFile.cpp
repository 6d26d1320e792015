/*
 * Loads the configuration file into one XMLDocument and then builds a typed object for each
 * section it reads from it. LoadFile must have succeeded before GetXML has a document to walk. The
 * sections are handed a pointer to that document, so sections and document are discarded together.
 * A section that fails to read costs only its own object, while a missing root element fails the
 * whole parse.
 */
#include "Frameworks/Configuration/SystemConfigurationFile.h"

#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Utilities/XMLDocument.h"
#include "Platform/Platform.h"

namespace
{
const char* const kRootElement = "ROOT_ANALYZER";

// Takes the pointer by reference so that the member itself becomes null: a second delete then does
// nothing, and the getter reports the section as absent.
template <typename T>
void DeleteAndNull(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}
}  // namespace

StdString SystemConfigurationFile::GetDefaultPath()
{
    return Platform::Path(kConfigurationPath);
}

SystemConfigurationFile::~SystemConfigurationFile()
{
    ClearSections();
}

bool SystemConfigurationFile::LoadFile(const StdString& path)
{
    m_path = path;
    // Loaded into a separate document, so that a failed load leaves the current document and its
    // sections in place; m_path already names the new file by then.
    auto* document = new XMLDocument;
    if (!document->Load(path))
    {
        m_error = document->GetError();
        delete document;
        return false;
    }
    m_error.clear();
    // The old sections share the old document: they go with it.
    ClearSections();
    m_document = document;
    return true;
}

bool SystemConfigurationFile::GetXML()
{
    if (m_document == nullptr)
    {
        return false;
    }
    m_document->ResetPos();
    if (!m_document->FindElem(kRootElement) || !m_document->IntoElem())
    {
        // Looks again without a name to learn which root the file does have: for a root called
        // CONFIG the text ends with "(its root is CONFIG)".
        m_document->ResetPos();
        m_document->FindElem();
        m_error = StdString("has no ") + kRootElement + " element (its root is " + m_document->GetTagName() + ")";
        return false;
    }
    ReadSection(m_globalConfigInfo, "GlobalConfigInfo");
    ReadSection(m_deviceMonitorConfigInfo, "DeviceMonitorConfigInfo");
    ReadSection(m_loggingConfigInfo, "LoggingConfigInfo");
    ReadSection(m_measurementEngineConfigInfo, "MeasurementEngineConfigInfo");
    ReadSection(m_messagingEngineConfigInfo, "MessagingEngineConfigInfo");
    ReadSection(m_remoteIndicatorControlConfigInfo, "RemoteIndicatorControlConfigInfo");
    ReadSection(m_systemControlConfigInfo, "SystemControlConfigInfo");
    ReadSection(m_systemMonitoringConfigInfo, "SystemMonitoringConfigInfo");
    ReadSection(m_testInterfaceConfigInfo, "TestInterfaceConfigInfo");
    ReadSection(m_webDataInterfaceConfigInfo, "WebDataInterfaceConfigInfo");
    // Sections that could not be read do not change this result; callers have to check each
    // section pointer for null.
    return m_document->OutOfElem();
}

template <typename Section>
void SystemConfigurationFile::ReadSection(Section*& slot, const char* className)
{
    // A second parse replaces what the first one built.
    DeleteAndNull(slot);
    slot = new Section;
    if (!GetSection(slot, Section::kSectionName))
    {
        // Drops a partly read section too, so after a parse a non-null pointer means that the
        // section's GetXML succeeded.
        DeleteAndNull(slot);
        MessageController::LogMessage(StdString("SystemConfigurationFile::GetXML Unable to create ") + className +
                                          " Item",
                                      ERROR_LOG_LEVEL, Controller::SystemControl);
    }
}

bool SystemConfigurationFile::GetSection(ConfigurationBase* section, const StdString& name)
{
    if (section == nullptr || m_document == nullptr)
    {
        return false;
    }
    // Goes back to the start of the root's level before each lookup; otherwise a section written
    // ahead of the one just read would not be found.
    m_document->ResetMainPos();
    // The document has to be set first, since a section's GetXML searches it;
    // MeasurementEngineConfigInfo returns false without one.
    section->SetDocument(m_document);
    return section->GetXML(name);
}

void SystemConfigurationFile::ClearSections()
{
    DeleteAndNull(m_deviceMonitorConfigInfo);
    DeleteAndNull(m_globalConfigInfo);
    DeleteAndNull(m_loggingConfigInfo);
    DeleteAndNull(m_measurementEngineConfigInfo);
    DeleteAndNull(m_messagingEngineConfigInfo);
    DeleteAndNull(m_remoteIndicatorControlConfigInfo);
    DeleteAndNull(m_systemControlConfigInfo);
    DeleteAndNull(m_systemMonitoringConfigInfo);
    DeleteAndNull(m_testInterfaceConfigInfo);
    DeleteAndNull(m_webDataInterfaceConfigInfo);
    DeleteAndNull(m_watchDogSystemConfigInfo);
    // Goes after the sections, which still point to it. With the member null, GetXML and
    // GetSection return false until the next successful load.
    delete m_document;
    m_document = nullptr;
}
