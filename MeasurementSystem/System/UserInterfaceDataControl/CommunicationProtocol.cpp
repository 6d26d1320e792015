/*
 * Collects the values of a GUI message, joins the changed ones into one text and parses such texts
 * back into pairs. Setters fill elements and mark them as changed; BuildMessageString formats the
 * marked ones through two parallel lists and then replaces all elements with new ones.
 * InitializeElements must have run before SetChlorine or SetCommand, which do nothing without
 * their holders. The command strings are a separate, simpler form that uses no elements.
 */
#include "System/UserInterfaceDataControl/CommunicationProtocol.h"

#include <cstring>
#include <new>

#include "Frameworks/Utilities/StrTokenizer.h"
#include "System/UserInterfaceDataControl/UtilityFunctions.h"

// The three marks are written without escaping, so names and texts must not contain them.
const char* const kGuiPairSeparator = "~";
const char* const kGuiListSeparator = ";";
const char* const kGuiTerminator = "`";

CommunicationProtocol::~CommunicationProtocol()
{
    ReleaseElements();
}

// Deletes the two holders' elements while the holders can still name them; the other three belong
// to their smart pointers.
void CommunicationProtocol::ReleaseElements()
{
    // The holders refer to their elements without owning them.
    if (m_chlorine != nullptr)
    {
        delete m_chlorine->GetElement();
    }
    if (m_command != nullptr)
    {
        delete m_command->GetElement();
    }
    // The list holds plain pointers to the elements, so it must not outlive them.
    m_listOfElements.clear();
    m_listOfFunctions.clear();
    m_chlorine.reset();
    m_command.reset();
    m_dateElement.reset();
    m_statusElement.reset();
    m_versionElement.reset();
}

void CommunicationProtocol::InitializeElements()
{
    ReleaseElements();
    m_chlorine.reset(new (std::nothrow) ChlorineMeasurement);
    if (m_chlorine != nullptr)
    {
        m_chlorine->CreateElement();
    }
    m_command.reset(new (std::nothrow) CommandFromApplication);
    if (m_command != nullptr)
    {
        m_command->CreateElement();
    }
    CreateDateElement();
    CreateStatusElement();
    CreateVersionElement();
    BuildLists();
}

// Entry i of one list belongs to entry i of the other, and this order is the order in the message.
// A missing element stays in as null, which keeps the positions aligned; BuildMessageString skips
// it.
void CommunicationProtocol::BuildLists()
{
    m_listOfElements = {m_chlorine != nullptr ? m_chlorine->GetElement() : nullptr, m_dateElement.get(),
                        m_statusElement.get(), m_versionElement.get(),
                        m_command != nullptr ? m_command->GetElement() : nullptr};
    m_listOfFunctions = {&CommunicationProtocol::FormatChlorine, &CommunicationProtocol::FormatDate,
                         &CommunicationProtocol::FormatStatus, &CommunicationProtocol::FormatVersion,
                         &CommunicationProtocol::FormatCommand};
}

std::unique_ptr<ProtocolElement> CommunicationProtocol::NewElement(const char* name)
{
    std::unique_ptr<ProtocolElement> element(new (std::nothrow) ProtocolElement);
    if (element != nullptr)
    {
        element->m_name = name;
    }
    return element;
}

// The copy is made before the element is touched, so a failed allocation keeps the old text and
// mark. The extra byte holds the terminating null.
void CommunicationProtocol::StoreText(ProtocolElement& element, const StdString& text)
{
    const size_t length = std::strlen(text.c_str());
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy == nullptr)
    {
        return;
    }
    std::memcpy(copy.get(), text.c_str(), length + 1);
    element.m_textCopy = std::move(copy);
    element.m_changed = true;
}

CommunicationProtocol::Pair CommunicationProtocol::FormatText(ProtocolElement& element)
{
    element.m_text.clear();
    if (element.m_textCopy != nullptr)
    {
        element.m_text = element.m_textCopy.get();
    }
    element.m_changed = false;
    return {element.m_name, element.m_text};
}

void CommunicationProtocol::SetChlorine(float value)
{
    if (m_chlorine != nullptr)
    {
        m_chlorine->SetValue(value);
    }
}

void CommunicationProtocol::SetCommand(int code)
{
    if (m_command != nullptr)
    {
        m_command->SetValue(code);
    }
}

CommunicationProtocol::Pair CommunicationProtocol::FormatChlorine()
{
    return m_chlorine != nullptr ? m_chlorine->Format() : Pair();
}

CommunicationProtocol::Pair CommunicationProtocol::FormatCommand()
{
    return m_command != nullptr ? m_command->Format() : Pair();
}

// Chlorine 0.52 and command 3 alone give "ChlorineValue~0.52;CMD~3`". With nothing changed, or
// with lists of different sizes, the text is empty and has no terminator.
StdString CommunicationProtocol::BuildMessageString()
{
    std::vector<Pair> pairs;
    if (m_listOfFunctions.size() != m_listOfElements.size())
    {
        UtilityFunctions::WriteToSyslog("CommunicationProtocol",
                                        "m_listOfFunctions and m_listOfElements are mismatched");
    }
    else
    {
        for (size_t i = 0; i < m_listOfElements.size(); ++i)
        {
            if (m_listOfElements[i] != nullptr && m_listOfElements[i]->m_changed)
            {
                pairs.push_back((this->*m_listOfFunctions[i])());
            }
        }
    }
    StdString text;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        text += pairs[i].first + kGuiPairSeparator + pairs[i].second;
        text += i + 1 < pairs.size() ? kGuiListSeparator : kGuiTerminator;
    }
    // Deletes every element and makes new ones, so a pointer taken from a holder earlier does not
    // survive this call.
    InitializeElements();
    return text;
}

// The text "3~abc" gives 3 and "abc".
std::pair<int, StdString> CommunicationProtocol::ParseCommandString(const StdString& text)
{
    const StrTokenizer tokens(text, kGuiPairSeparator);
    StdString code = tokens.GetToken(0);
    return {static_cast<int>(code.ToLong()), tokens.GetToken(1)};
}

// Code 3 with "abc" gives "3~abc" and a line feed.
StdString CommunicationProtocol::FormatCommandString(int code, const StdString& text)
{
    StdString result;
    result.FromInt(code);
    return result + kGuiPairSeparator + text + "\n";
}

std::vector<CommunicationProtocol::Pair> CommunicationProtocol::ParseMessageString(const StdString& message)
{
    StdString text = message;
    // Keeps the terminator out of the last pair: "A~1;B~2`" becomes "A~1;B~2;" before it is split.
    text.Replace(kGuiTerminator, kGuiListSeparator);
    const StrTokenizer pieces(text, kGuiListSeparator);
    std::vector<Pair> pairs;
    for (int i = 0; i < pieces.GetCount(); ++i)
    {
        const StrTokenizer pair(pieces.GetToken(i), kGuiPairSeparator);
        pairs.emplace_back(pair.GetToken(0), pair.GetToken(1));
    }
    return pairs;
}
