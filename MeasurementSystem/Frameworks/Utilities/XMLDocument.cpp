#include "Frameworks/Utilities/XMLDocument.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include <pugixml.hpp>

namespace
{
// Comments are kept so that a saved file keeps them; a DOCTYPE is kept as a node so that its place can be
// checked, and never interpreted. parse_fragment keeps top-level text, which would otherwise be dropped
// silently, so it can be refused.
constexpr unsigned int kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                       pugi::parse_doctype | pugi::parse_fragment;

bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsXmlName(const StdString& name)
{
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0])))
    {
        return false;
    }
    for (char c : name)
    {
        if (!IsNameChar(static_cast<unsigned char>(c)))
        {
            return false;
        }
    }
    return true;
}

// What pugixml accepts beyond XML 1.0 at the top level: text, several elements, a declaration that is
// not the first thing, a DOCTYPE after the root or a second one. Null when the top level is valid.
const char* TopLevelProblem(const pugi::xml_document& document)
{
    int elements = 0;
    bool doctype = false;
    bool first = true;
    for (pugi::xml_node node : document.children())
    {
        switch (node.type())
        {
        case pugi::node_element:
            ++elements;
            break;
        case pugi::node_comment:
        case pugi::node_pi:
            break;
        case pugi::node_declaration:
            if (!first)
            {
                return "has an XML declaration that is not at its start";
            }
            break;
        case pugi::node_doctype:
            if (doctype || elements > 0)
            {
                return "has a DOCTYPE that does not stand once before its root element";
            }
            doctype = true;
            break;
        default:
            return "has text outside its root element";
        }
        first = false;
    }
    if (elements == 0)
    {
        return "has no root element";
    }
    return elements == 1 ? nullptr : "has more than one root element";
}

// " at line L, column C" of a byte offset into the text, both counted from 1.
std::string Position(const std::string& text, size_t offset)
{
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            lineStart = i + 1;
        }
    }
    return " at line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

std::string ErrorText(int error)
{
    char buffer[128];
    // The GNU variant: the text may or may not be put in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

// The whole file; false with errno's text in error when it cannot be read.
bool ReadAll(const StdString& path, std::string& text, std::string& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = ErrorText(errno);
        return false;
    }
    char chunk[4096];
    for (;;)
    {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0)
        {
            break;
        }
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            error = ErrorText(errno);
            ::close(fd);
            return false;
        }
        text.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

pugi::xml_node NextElement(pugi::xml_node node)
{
    while (node && node.type() != pugi::node_element)
    {
        node = node.next_sibling();
    }
    return node;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A file's new directory entry is durable only once its folder is flushed too.
bool SyncFolderOf(const StdString& path)
{
    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
}  // namespace

struct XMLDocument::Impl
{
    pugi::xml_document document;
    // The current level is the children of parent; current is null when the level has no current element.
    pugi::xml_node parent;
    pugi::xml_node current;
    // Why the last load was refused; empty after one that succeeded.
    std::string error;
};

XMLDocument::XMLDocument() : m_impl(new Impl)
{
    ResetPos();
}

XMLDocument::~XMLDocument() = default;

bool XMLDocument::Load(const StdString& path)
{
    std::string text;
    std::string error;
    if (!ReadAll(path, text, error))
    {
        m_impl->document.reset();
        ResetPos();
        m_impl->error = "cannot be read: " + error;
        return false;
    }
    return SetDoc(StdString(text));
}

bool XMLDocument::SetDoc(const StdString& text)
{
    std::string& error = m_impl->error;
    error.clear();
    const size_t nul = text.find('\0');
    if (text.empty())
    {
        error = "is empty";
    }
    else if (nul != std::string::npos)
    {
        // pugixml stops at a NUL byte and would take a document cut there as complete.
        error = "has a NUL byte" + Position(text, nul);
    }
    else
    {
        const pugi::xml_parse_result result =
            m_impl->document.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
        if (!result)
        {
            error = std::string("is not well formed: ") + result.description() +
                    Position(text, static_cast<size_t>(result.offset));
        }
        else if (const char* problem = TopLevelProblem(m_impl->document))
        {
            error = problem;
        }
    }
    if (!error.empty())
    {
        m_impl->document.reset();
    }
    // Loading and resetting rebuild the document node, so the cursor is set only now.
    ResetPos();
    return error.empty();
}

StdString XMLDocument::GetError() const
{
    return StdString(m_impl->error);
}

bool XMLDocument::IsWellFormed() const
{
    return TopLevelProblem(m_impl->document) == nullptr;
}

StdString XMLDocument::GetDoc() const
{
    if (!m_impl->document.first_child())
    {
        return StdString();
    }
    std::ostringstream out;
    m_impl->document.save(out, "", pugi::format_indent, pugi::encoding_utf8);
    return StdString(out.str());
}

bool XMLDocument::Save(const StdString& path) const
{
    if (path.IsEmpty() || !IsWellFormed())
    {
        return false;
    }
    const StdString text = GetDoc();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        return false;
    }
    bool saved = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    saved = (::close(fd) == 0) && saved;
    return saved && SyncFolderOf(path);
}

void XMLDocument::ResetPos()
{
    m_impl->parent = m_impl->document;
    m_impl->current = pugi::xml_node();
}

void XMLDocument::ResetMainPos()
{
    m_impl->current = pugi::xml_node();
}

bool XMLDocument::FindElem(const StdString& name)
{
    pugi::xml_node node = m_impl->current ? m_impl->current.next_sibling() : m_impl->parent.first_child();
    for (node = NextElement(node); node; node = NextElement(node.next_sibling()))
    {
        if (name.IsEmpty() || name == node.name())
        {
            m_impl->current = node;
            return true;
        }
    }
    return false;
}

bool XMLDocument::IntoElem()
{
    if (!m_impl->current)
    {
        return false;
    }
    m_impl->parent = m_impl->current;
    m_impl->current = pugi::xml_node();
    return true;
}

bool XMLDocument::OutOfElem()
{
    if (m_impl->parent == m_impl->document)
    {
        return false;
    }
    m_impl->current = m_impl->parent;
    m_impl->parent = m_impl->parent.parent();
    return true;
}

StdString XMLDocument::GetAttrib(const StdString& name) const
{
    if (!m_impl->current)
    {
        return StdString();
    }
    return StdString(m_impl->current.attribute(name.c_str()).value());
}

bool XMLDocument::SetAttrib(const StdString& name, const StdString& value)
{
    if (!m_impl->current || !IsXmlName(name))
    {
        return false;
    }
    pugi::xml_attribute attribute = m_impl->current.attribute(name.c_str());
    if (!attribute)
    {
        attribute = m_impl->current.append_attribute(name.c_str());
    }
    return attribute && attribute.set_value(value.c_str());
}

bool XMLDocument::AddElem(const StdString& name)
{
    if (!IsXmlName(name))
    {
        return false;
    }
    if (m_impl->parent == m_impl->document && m_impl->document.document_element())
    {
        return false;
    }
    pugi::xml_node added = m_impl->current
                               ? m_impl->parent.insert_child_after(pugi::node_element, m_impl->current)
                               : m_impl->parent.append_child(pugi::node_element);
    if (!added || !added.set_name(name.c_str()))
    {
        if (added)
        {
            m_impl->parent.remove_child(added);
        }
        return false;
    }
    m_impl->current = added;
    return true;
}

bool XMLDocument::RemoveElem()
{
    if (!m_impl->current)
    {
        return false;
    }
    pugi::xml_node previous = m_impl->current.previous_sibling();
    while (previous && previous.type() != pugi::node_element)
    {
        previous = previous.previous_sibling();
    }
    if (!m_impl->parent.remove_child(m_impl->current))
    {
        return false;
    }
    m_impl->current = previous;
    return true;
}

StdString XMLDocument::GetTagName() const
{
    return m_impl->current ? StdString(m_impl->current.name()) : StdString();
}
