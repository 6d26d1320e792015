/*
 * Tags the self-test message with its data type and defines the failure texts.
 */
#include "Frameworks/Messaging/RemoteIndicatorTestMessage.h"

// Indexed by test item, so the order matters: item 3 gives the red analyzer text.
const StdString RemoteIndicatorTestTexts[kRemoteIndicatorTestCount] = {
    "Remote indicator is not connected!",     "Blue analyzer LED is non-functional!",
    "Amber analyzer LED is non-functional!",  "Red analyzer LED is non-functional!",
    "Blue water LED is non-functional!",      "Amber water LED is non-functional!",
    "Red water LED is non-functional!",
};

RemoteIndicatorTestMessage::RemoteIndicatorTestMessage()
{
    m_dataType = REMOTE_INDICATOR_TEST_MESSAGE;
}

