/*
 * Copies the measured values between records and writes a record as an XML element, in which
 * chlorine, time and index are the only values that go out.
 */
#include "Frameworks/Utilities/MeasurementResults.h"

#include "Frameworks/Utilities/XMLDocument.h"

MeasurementResults& MeasurementResults::operator=(const MeasurementResults& other)
{
    // XMLData's assignment is not called, so the target goes on writing to its own document.
    m_chlorine = other.m_chlorine;
    m_absorbance = other.m_absorbance;
    m_transmittance = other.m_transmittance;
    m_darkCount = other.m_darkCount;
    m_referenceCount = other.m_referenceCount;
    m_sampleCount = other.m_sampleCount;
    m_index = other.m_index;
    m_time = other.m_time;
    return *this;
}

bool MeasurementResults::SetXML()
{
    if (m_document == nullptr || !m_document->AddElem("MEASUREMENT"))
    {
        return false;
    }
    StdString chlorine;
    chlorine.FromDouble(m_chlorine, "%f");
    StdString index;
    index.FromInt(m_index);
    bool written = m_document->SetAttrib("type", "chlorineMeasurement");
    // The call comes first, so one failed attribute does not skip the rest.
    written = m_document->SetAttrib("value", chlorine) && written;
    written = m_document->SetAttrib("time", m_time.ToString()) && written;
    written = m_document->SetAttrib("index", index) && written;
    return written;
}
