#ifndef FRAMEWORKS_UTILITIES_XMLDATA_H
#define FRAMEWORKS_UTILITIES_XMLDATA_H

class XMLDocument;

// Base of every configuration and information record: it may refer to an XML document, which the
// file object that loaded it owns.
class XMLData
{
public:
    XMLData() = default;
    XMLData(const XMLData& other) = default;
    virtual ~XMLData() = default;

    XMLData& operator=(const XMLData& other) = default;

    XMLDocument* GetDocument() const { return m_document; }
    void SetDocument(XMLDocument* document) { m_document = document; }

protected:
    XMLDocument* m_document = nullptr;
};

#endif
