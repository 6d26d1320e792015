/*
 * Turns a log record into a text line or an XML element, both with nine fraction digits in the
 * time, and copies it together with its base part.
 */
#include "Frameworks/Utilities/LogInfo.h"

#include "Frameworks/Utilities/XMLDocument.h"

LogInfo& LogInfo::operator=(const LogInfo& other)
{
    if (this != &other)
    {
        XMLData::operator=(other);
        m_text = other.m_text;
        m_level = other.m_level;
        m_time = other.m_time;
    }
    return *this;
}

StdString LogInfo::ToString() const
{
    return m_time.GetTimeString(9) + " :: " + m_text;
}

bool LogInfo::SetXML()
{
    if (m_document == nullptr)
    {
        return false;
    }
    if (!m_document->AddElem("LOG_INFO"))
    {
        return false;
    }
    bool written = m_document->SetAttrib("type", "logInfo");
    // The call stands before && so that this attribute is still attempted after an earlier one
    // failed.
    written = m_document->SetAttrib("value", m_text) && written;
    written = m_document->SetAttrib("time", m_time.GetTimeString(9)) && written;
    return written;
}
