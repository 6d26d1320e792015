#ifndef FRAMEWORKS_UTILITIES_XMLDOCUMENT_H
#define FRAMEWORKS_UTILITIES_XMLDOCUMENT_H

#include <memory>

#include "Frameworks/Utilities/StdString.h"

// An XML 1.0 document with a cursor: a current level (the children of the current parent) and a
// current element within it. Loading is strict: a text that is not well formed, is truncated, or has
// more than one top-level element is refused. A DOCTYPE is accepted and ignored: no DTD is read and no
// entity is resolved, so nothing outside the text is ever read.
class XMLDocument
{
public:
    XMLDocument();
    ~XMLDocument();
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    // Replaces the document with the file's content; false (and an empty document) when it cannot be
    // read or is not well formed. The cursor goes to the top.
    bool Load(const StdString& path);
    // Replaces the document with the text; false (and an empty document) when it is not well formed.
    // The cursor goes to the top.
    bool SetDoc(const StdString& text);
    // Why the last Load or SetDoc refused its file or text ("is empty", "is not well formed: ... at line
    // 3, column 7", ...); empty after one that succeeded.
    StdString GetError() const;
    // Whether the document holds exactly one top-level element: false for a new document and after a
    // failed Load or SetDoc.
    bool IsWellFormed() const;
    // The document as text: the declaration and every element on a line of its own.
    StdString GetDoc() const;
    // Writes GetDoc() to the file and flushes it to the storage (file and folder) before returning, so
    // that a true result means the content survives a power loss. False, file untouched, for a document
    // that is not well formed.
    bool Save(const StdString& path) const;

    // Cursor to the top: the current level is the top level, no current element.
    void ResetPos();
    // Back to the start of the current level: no current element.
    void ResetMainPos();
    // The next element named name after the current one at the current level (any element when name is
    // empty); it becomes current. False, cursor unchanged, when there is none.
    bool FindElem(const StdString& name = StdString());
    // The current element's children become the current level, with no current element.
    bool IntoElem();
    // Back to the parent's level; the parent is the current element again.
    bool OutOfElem();
    // An attribute of the current element; empty when missing or when there is no current element.
    StdString GetAttrib(const StdString& name) const;
    // False when there is no current element or the name is not an XML name.
    bool SetAttrib(const StdString& name, const StdString& value);
    // Adds an element after the current one (at the end of the level when there is none); it becomes
    // current. False for a name that is not an XML name, and at the top level when the document already
    // has its element.
    bool AddElem(const StdString& name);
    // Removes the current element; the element before it becomes current (none when it was the first).
    bool RemoveElem();
    // The current element's name; empty when there is none.
    StdString GetTagName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

#endif
