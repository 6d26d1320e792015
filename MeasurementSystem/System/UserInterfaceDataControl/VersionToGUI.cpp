/*
 * Manages the software version value of a GUI text, from its element to its display pair. The
 * element must be created before use: a missing one is reported to syslog, a set then changes
 * nothing and a format returns an empty pair.
 */
#include "System/UserInterfaceDataControl/CommunicationProtocol.h"
#include "System/UserInterfaceDataControl/UtilityFunctions.h"

namespace
{
const char* const kFile = "MeasurementSystem/System/UserInterfaceDataControl/VersionToGUI.cpp";
}  // namespace

void CommunicationProtocol::CreateVersionElement()
{
    m_versionElement = NewElement("SoftwareVersion");
    UtilityFunctions::CheckForNull(m_versionElement.get(), __LINE__, kFile);
}

void CommunicationProtocol::SetVersion(const StdString& text)
{
    if (UtilityFunctions::CheckForNull(m_versionElement.get(), __LINE__, kFile))
    {
        StoreText(*m_versionElement, text);
    }
}

CommunicationProtocol::Pair CommunicationProtocol::FormatVersion()
{
    return UtilityFunctions::CheckForNull(m_versionElement.get(), __LINE__, kFile) ? FormatText(*m_versionElement) : Pair();
}
