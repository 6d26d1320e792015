#ifndef SYSTEM_USERINTERFACEDATACONTROL_CHLORINEMEASUREMENT_H
#define SYSTEM_USERINTERFACEDATACONTROL_CHLORINEMEASUREMENT_H

#include <utility>

#include "System/UserInterfaceDataControl/ProtocolElement.h"

// The chlorine value of a GUI text. It refers to its element; the protocol that made it releases it.
class ChlorineMeasurement : public GuiMessage
{
public:
    // A new element named "ChlorineValue".
    void CreateElement();
    ProtocolElement* GetElement() const { return m_element; }
    // Refers to another element; a null one is reported and ignored.
    void SetElement(ProtocolElement* element);

    void SetValue(float value);
    // (name, display text): "-.--" up to 0, "+.++" from 1.0, two decimals between.
    std::pair<StdString, StdString> Format();

private:
    ProtocolElement* m_element = nullptr;
};

#endif
