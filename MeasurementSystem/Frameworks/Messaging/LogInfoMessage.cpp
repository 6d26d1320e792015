/*
 * Fills a log record whose time is taken when the text is set.
 */
#include "Frameworks/Messaging/LogInfoMessage.h"

LogInfoMessage::LogInfoMessage()
{
    m_dataType = LOGGING_DATA_MESSAGE;
}

void LogInfoMessage::SetLogInfo(const StdString& text, int level)
{
    m_logInfo.SetText(text);
    m_logInfo.SetLevel(level);
    m_logInfo.SetTime(TimeInfo());
}
