/*
 * Carries one text, stored as given and empty until SetText is called.
 */
#ifndef FRAMEWORKS_MESSAGING_USERINTERFACEDATAMESSAGE_H
#define FRAMEWORKS_MESSAGING_USERINTERFACEDATAMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/StdString.h"

// One text received from the GUI, posted straight to UserInterfaceDataControl.
class UserInterfaceDataMessage : public CloneableMessage<UserInterfaceDataMessage, DataMessage>
{
public:
    UserInterfaceDataMessage();
    ~UserInterfaceDataMessage() override = default;

    // Returns the text by value, so the caller's result does not depend on how long the message
    // lives.
    StdString GetText() const { return m_text; }
    void SetText(const StdString& value) { m_text = value; }

protected:
    // Protected, so that outside code copies the message through the CloneableMessage base.
    UserInterfaceDataMessage(const UserInterfaceDataMessage&) = default;
    friend CloneableMessage;

private:
    StdString m_text;
};

#endif
