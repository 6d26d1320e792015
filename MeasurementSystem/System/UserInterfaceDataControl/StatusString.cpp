/*
 * Creates, fills and formats the status value of a GUI text. Creation has to come first: without
 * the element, setting drops the text and formatting gives an empty pair, and both report the line
 * of their check to syslog.
 */
#include "System/UserInterfaceDataControl/CommunicationProtocol.h"
#include "System/UserInterfaceDataControl/UtilityFunctions.h"

namespace
{
const char* const kFile = "MeasurementSystem/System/UserInterfaceDataControl/StatusString.cpp";
}  // namespace

void CommunicationProtocol::CreateStatusElement()
{
    m_statusElement = NewElement("InstrumentStatus");
    UtilityFunctions::CheckForNull(m_statusElement.get(), __LINE__, kFile);
}

void CommunicationProtocol::SetStatus(const StdString& text)
{
    if (UtilityFunctions::CheckForNull(m_statusElement.get(), __LINE__, kFile))
    {
        StoreText(*m_statusElement, text);
    }
}

CommunicationProtocol::Pair CommunicationProtocol::FormatStatus()
{
    return UtilityFunctions::CheckForNull(m_statusElement.get(), __LINE__, kFile) ? FormatText(*m_statusElement) : Pair();
}
