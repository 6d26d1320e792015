#ifndef FRAMEWORKS_UTILITIES_XMLDOCUMENT_H
#define FRAMEWORKS_UTILITIES_XMLDOCUMENT_H

#include <memory>

#include "Frameworks/Utilities/StdString.h"

// An XML 1.0 document with a cursor: a current level (the children of the current parent) and a
// current element within it. Loading is strict: a text that is not well formed, is truncated, or has
// more than one top-level element is refused, and no DTD or external entity is ever read.
class XMLDocument
{
public:
    XMLDocument();
    ~XMLDocument();
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    // Replaces the document with the file's content; false (and an empty document) when it cannot be
    // read or is not well formed.
    bool Load(const StdString& path);
    // Replaces the document with the text; false (and an empty document) when it is not well formed.
    bool SetDoc(const StdString& text);
    // Whether the last Load or SetDoc gave a well-formed document.
    bool IsWellFormed() const;
    // The document as text.
    StdString GetDoc() const;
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
    bool SetAttrib(const StdString& name, const StdString& value);
    // Adds an element after the current one (at the end of the level when there is none); it becomes
    // current.
    bool AddElem(const StdString& name);
    // Removes the current element; the one before it becomes current.
    bool RemoveElem();
    // The current element's name; empty when there is none.
    StdString GetTagName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

#endif
