/*
 * Loads the user configuration in two steps: LoadFile takes in and checks the document, then
 * GetXML builds the section object from it. Until GetXML succeeds in entering the root, a newly
 * loaded file has no section to hand out.
 */
#include "Frameworks/Configuration/UserConfigurationFile.h"

#include "Frameworks/Utilities/XMLDocument.h"

UserConfigurationFile::~UserConfigurationFile()
{
    Clear();
}

bool UserConfigurationFile::LoadFile(const StdString& path)
{
    auto* document = new XMLDocument;
    // The new document is checked before Clear, so a failed load keeps the previous document and
    // section.
    if (!document->Load(path.IsEmpty() ? StdString(kDefaultPath) : path) || !document->IsWellFormed())
    {
        delete document;
        return false;
    }
    Clear();
    m_document = document;
    return true;
}

bool UserConfigurationFile::GetXML()
{
    if (m_document == nullptr)
    {
        return false;
    }
    m_document->ResetPos();
    if (!m_document->FindElem("ROOT_USER") || !m_document->IntoElem())
    {
        return false;
    }
    // Pointers obtained earlier from GetUserConfigInfo end here.
    delete m_userConfigInfo;
    m_userConfigInfo = new UserConfigInfo;
    m_userConfigInfo->SetDocument(m_document);
    bool read = m_userConfigInfo->GetXML(UserConfigInfo::kSectionName);
    // OutOfElem stands first so that the position leaves the root even when the read failed.
    return m_document->OutOfElem() && read;
}

void UserConfigurationFile::Clear()
{
    delete m_userConfigInfo;
    m_userConfigInfo = nullptr;
    delete m_document;
    m_document = nullptr;
}
