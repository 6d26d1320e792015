/*
 * Keeps a command code in a ProtocolElement and gives it back as a name and decimal text.
 * CreateElement must come first: without an element, SetValue drops the code and Format returns an
 * empty pair.
 */
#include "System/UserInterfaceDataControl/CommandFromApplication.h"

#include <new>

#include "System/UserInterfaceDataControl/UtilityFunctions.h"

namespace
{
const char* const kFile = "MeasurementSystem/System/UserInterfaceDataControl/CommandFromApplication.cpp";
}  // namespace

void CommandFromApplication::CreateElement()
{
    m_element = new (std::nothrow) ProtocolElement;
    if (UtilityFunctions::CheckForNull(m_element, __LINE__, kFile))
    {
        m_element->m_name = "CMD";
    }
}

void CommandFromApplication::SetValue(int code)
{
    if (UtilityFunctions::CheckForNull(m_element, __LINE__, kFile))
    {
        m_element->m_command = code;
        m_element->m_changed = true;
    }
}

std::pair<StdString, StdString> CommandFromApplication::Format()
{
    if (!UtilityFunctions::CheckForNull(m_element, __LINE__, kFile))
    {
        return {};
    }
    m_element->m_text.clear();
    m_element->m_text.FromInt(m_element->m_command);
    // From here the code counts as unchanged until SetValue runs again, even with the same code.
    m_element->m_changed = false;
    return {m_element->m_name, m_element->m_text};
}
