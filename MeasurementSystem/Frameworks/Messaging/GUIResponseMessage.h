/*
 * Pairs a number with a text in one data message; both are plain members, copied along by Clone.
 */
#ifndef FRAMEWORKS_MESSAGING_GUIRESPONSEMESSAGE_H
#define FRAMEWORKS_MESSAGING_GUIRESPONSEMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/StdString.h"

// A command code and text for the GUI (the engine's state changes).
class GUIResponseMessage : public CloneableMessage<GUIResponseMessage, DataMessage>
{
public:
    GUIResponseMessage();
    ~GUIResponseMessage() override = default;

    int GetCode() const { return m_code; }
    void SetCode(int value) { m_code = value; }
    // Returned by value, so the caller's text does not depend on the message's lifetime.
    StdString GetText() const { return m_text; }
    void SetText(const StdString& value) { m_text = value; }

protected:
    GUIResponseMessage(const GUIResponseMessage&) = default;
    friend CloneableMessage;

private:
    // Stays 0 until SetCode, as the constructor sets only the data type.
    int m_code = 0;
    StdString m_text;
};

#endif
