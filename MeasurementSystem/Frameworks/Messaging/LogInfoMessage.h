#ifndef FRAMEWORKS_MESSAGING_LOGINFOMESSAGE_H
#define FRAMEWORKS_MESSAGING_LOGINFOMESSAGE_H

#include "Frameworks/Messaging/CloneableMessage.h"
#include "Frameworks/Messaging/DataMessage.h"
#include "Frameworks/Utilities/LogInfo.h"

// One log text on its way from any thread to the logging thread (LOGGING_DATA_MESSAGE).
class LogInfoMessage : public CloneableMessage<LogInfoMessage, DataMessage>
{
public:
    LogInfoMessage();
    ~LogInfoMessage() override = default;

    const LogInfo& GetLogInfo() const { return m_logInfo; }
    // Stores the text and the level and stamps the record with the current time.
    void SetLogInfo(const StdString& text, int level);

protected:
    LogInfoMessage(const LogInfoMessage&) = default;
    friend CloneableMessage;

private:
    LogInfo m_logInfo;
};

#endif
