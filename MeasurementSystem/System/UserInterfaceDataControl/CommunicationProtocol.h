#ifndef SYSTEM_USERINTERFACEDATACONTROL_COMMUNICATIONPROTOCOL_H
#define SYSTEM_USERINTERFACEDATACONTROL_COMMUNICATIONPROTOCOL_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Frameworks/Utilities/StdString.h"
#include "System/UserInterfaceDataControl/ChlorineMeasurement.h"
#include "System/UserInterfaceDataControl/CommandFromApplication.h"
#include "System/UserInterfaceDataControl/ProtocolElement.h"

// The separators of the GUI texts: between a name and its text (and a code and its argument), between
// pairs, and after the last pair.
extern const char* const kGuiPairSeparator;
extern const char* const kGuiListSeparator;
extern const char* const kGuiTerminator;

// The text layer of the GUI link, for one outgoing or incoming text: five named values, each sent only
// when it was set since the last text was built ("name~text" pairs joined by ";", ended by a backquote),
// and the split of a command text into its code and argument. Nothing is escaped: a separator inside a
// status text goes out as it is. One thread uses an object; no lock.
class CommunicationProtocol : private GuiMessage
{
public:
    using Pair = std::pair<StdString, StdString>;

    CommunicationProtocol() = default;
    CommunicationProtocol(const CommunicationProtocol&) = delete;
    CommunicationProtocol& operator=(const CommunicationProtocol&) = delete;
    virtual ~CommunicationProtocol();

    // Five unset elements, releasing any held before. Every user calls it first.
    void InitializeElements();

    void SetChlorine(float value);
    // The seconds of the time (local time when shown).
    void SetDate(int64_t seconds);
    // A copy of the text is kept; without memory for it the element stays as it was.
    void SetStatus(const StdString& text);
    void SetVersion(const StdString& text);
    void SetCommand(int code);

    // The text of the values set since the last build, in the fixed order chlorine, date, status,
    // version, command; empty when none was. Every value is unset afterwards.
    StdString BuildMessageString();
    // (code, argument) of a command text "code~argument": the code read as StdString::ToLong reads it,
    // the argument empty without a "~"; anything after a second "~" is ignored.
    std::pair<int, StdString> ParseCommandString(const StdString& text);

    // The reverse of each, which the link does not need: "code~text\n", and the pairs of a built text
    // (one of two empty texts after the terminator).
    StdString FormatCommandString(int code, const StdString& text);
    std::vector<Pair> ParseMessageString(const StdString& message);

private:
    using Formatter = Pair (CommunicationProtocol::*)();

    void ReleaseElements();
    void CreateDateElement();
    void CreateStatusElement();
    void CreateVersionElement();
    void BuildLists();
    // Null when there is no memory for it.
    static std::unique_ptr<ProtocolElement> NewElement(const char* name);
    static void StoreText(ProtocolElement& element, const StdString& text);
    // The stored text copy as the display text.
    static Pair FormatText(ProtocolElement& element);

    Pair FormatChlorine();
    Pair FormatDate();
    Pair FormatStatus();
    Pair FormatVersion();
    Pair FormatCommand();

    std::unique_ptr<ChlorineMeasurement> m_chlorine;
    std::unique_ptr<CommandFromApplication> m_command;
    std::unique_ptr<ProtocolElement> m_dateElement;
    std::unique_ptr<ProtocolElement> m_statusElement;
    std::unique_ptr<ProtocolElement> m_versionElement;
    std::vector<ProtocolElement*> m_listOfElements;
    std::vector<Formatter> m_listOfFunctions;
};

#endif
