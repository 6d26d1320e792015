#ifndef SYSTEM_USERINTERFACEDATACONTROL_COMMANDFROMAPPLICATION_H
#define SYSTEM_USERINTERFACEDATACONTROL_COMMANDFROMAPPLICATION_H

#include <utility>

#include "System/UserInterfaceDataControl/ProtocolElement.h"

// The command code of a GUI text. It refers to its element; the protocol that made it releases it.
class CommandFromApplication : public GuiMessage
{
public:
    // A new element named "CMD".
    void CreateElement();
    ProtocolElement* GetElement() const { return m_element; }

    void SetValue(int code);
    // (name, the code in decimal).
    std::pair<StdString, StdString> Format();

private:
    ProtocolElement* m_element = nullptr;
};

#endif
