#ifndef SYSTEM_USERINTERFACEDATACONTROL_PROTOCOLELEMENT_H
#define SYSTEM_USERINTERFACEDATACONTROL_PROTOCOLELEMENT_H

#include <cstdint>
#include <memory>

#include "Frameworks/Utilities/StdString.h"

// The common root of the GUI protocol's classes; it holds nothing.
class GuiMessage
{
};

// One named value of a GUI text. Each kind of value has its own field (a pointer or a 64-bit time does
// not fit one 32-bit word); an element uses only the field of its kind.
struct ProtocolElement
{
    float m_chlorine = 0.0f;
    int m_command = 0;
    int64_t m_seconds = 0;
    // A zero-terminated copy of a status or version text.
    std::unique_ptr<char[]> m_textCopy;
    // The display text, made when the text is built.
    StdString m_text;
    // The name the GUI knows the value by.
    StdString m_name;
    // Set since the display text was made last.
    bool m_changed = false;
};

#endif
