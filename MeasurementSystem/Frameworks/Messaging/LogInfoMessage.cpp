#include "Frameworks/Messaging/LogInfoMessage.h"

LogInfoMessage::LogInfoMessage()
{
    m_dataType = LOGGING_DATA_MESSAGE;
}

MessageBase* LogInfoMessage::Clone() const
{
    auto* copy = new LogInfoMessage;
    copy->Copy(*this);
    copy->m_logInfo = m_logInfo;
    return copy;
}

void LogInfoMessage::SetLogInfo(const StdString& text, int level)
{
    m_logInfo.SetText(text);
    m_logInfo.SetLevel(level);
    m_logInfo.SetTime(TimeInfo());
}
