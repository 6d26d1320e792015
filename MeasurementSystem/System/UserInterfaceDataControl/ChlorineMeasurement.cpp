/*
 * Keeps a chlorine value in a ProtocolElement and turns it into a name and display text. SetValue
 * marks the element as changed and Format clears the mark. An element must be created or set
 * first: without one, SetValue drops the value and Format returns an empty pair.
 */
#include "System/UserInterfaceDataControl/ChlorineMeasurement.h"

#include <new>

#include "System/UserInterfaceDataControl/UtilityFunctions.h"

namespace
{
const char* const kFile = "MeasurementSystem/System/UserInterfaceDataControl/ChlorineMeasurement.cpp";
}  // namespace

void ChlorineMeasurement::CreateElement()
{
    m_element = new (std::nothrow) ProtocolElement;
    // CheckForNull is true for a pointer that can be used, despite its name.
    if (UtilityFunctions::CheckForNull(m_element, __LINE__, kFile))
    {
        m_element->m_name = "ChlorineValue";
    }
}

void ChlorineMeasurement::SetElement(ProtocolElement* element)
{
    if (UtilityFunctions::CheckForNull(element, __LINE__, kFile))
    {
        m_element = element;
    }
}

void ChlorineMeasurement::SetValue(float value)
{
    if (UtilityFunctions::CheckForNull(m_element, __LINE__, kFile))
    {
        m_element->m_chlorine = value;
        m_element->m_changed = true;
    }
}

std::pair<StdString, StdString> ChlorineMeasurement::Format()
{
    if (!UtilityFunctions::CheckForNull(m_element, __LINE__, kFile))
    {
        return {};
    }
    const float value = m_element->m_chlorine;
    m_element->m_text.clear();
    if (value <= 0.0f)
    {
        m_element->m_text = "-.--";
    }
    else if (value >= 1.0f)
    {
        m_element->m_text = "+.++";
    }
    else
    {
        // The limits are tested before rounding, so 0.996 still comes here and is shown as 1.00.
        m_element->m_text.Format("%.2f", static_cast<double>(value));
    }
    m_element->m_changed = false;
    return {m_element->m_name, m_element->m_text};
}
