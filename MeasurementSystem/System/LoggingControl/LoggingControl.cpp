/*
 * Turns the messages delivered to the logging thread into syslog entries and CSV rows on the SD
 * card. Initialize opens syslog, subscribes to the data messages, reads the configuration and
 * gives the card its mount point; ProcessDataMessage then dispatches by data type. The three data
 * kinds share one path: a DataKind bundles references to a kind's settings and file with its
 * failure texts, and WriteData and OpenDataFile work on that bundle alone. The configuration has
 * to be read before rows arrive, because it supplies the switches, formats, file names and
 * directory.
 */
#include "System/LoggingControl/LoggingControl.h"

#include <syslog.h>

#include "Frameworks/Configuration/ConfigurationReader.h"
#include "Frameworks/Configuration/SystemConfigurationFile.h"
#include "Frameworks/Messaging/CommandMessage.h"
#include "Frameworks/Messaging/LogInfoMessage.h"
#include "Frameworks/Messaging/MeasurementMessage.h"
#include "Frameworks/Messaging/MeasurementStatusMessage.h"
#include "Frameworks/Messaging/MeasurementStepDataMessage.h"
#include "Frameworks/Messaging/MessageController.h"
#include "Frameworks/Utilities/SystemLog.h"
#include "Frameworks/Utilities/TimeInfo.h"
#include "System/SystemControl/SystemConfiguration.h"

// The order must match DataLogFormat, because ReadFormat stores the index of the matching name as
// the format: "XML" is found at 1, which is XML_DATA_LOG_FORMAT.
const StdString DataLogFormatNames[kDataLogFormatCount] = {"CSV", "XML", "BINARY", "TEXT"};

LoggingControl::LoggingControl() : ThreadControl(Controller::LoggingControl)
{
    // The members are already initialized when the body runs, so the new thread finds each data
    // kind switched off and set to CSV until the configuration is read.
    StartThread();
}

// Members are destroyed in reverse order of declaration, so the three files, declared after
// m_sdCard, go before the card they point to. Moving m_sdCard below them in the class would turn
// that round.
LoggingControl::~LoggingControl() = default;

int LoggingControl::SyslogPriority(int level)
{
    return SystemLog::Priority(level);
}

// Goes straight to SystemLog, not through Log, so it also serves when this thread cannot process
// its own log messages.
void LoggingControl::WriteEntry(int priority, const StdString& text)
{
    SystemLog::Write(priority, text);
}

bool LoggingControl::Initialize()
{
    SystemLog::Open();
    Log("Initializing Thread for - " + GetName(), DEBUG_LOG_LEVEL);
    if (!ThreadControl::Initialize())
    {
        return false;
    }
    // The result is not looked at: a refused subscription does not keep the thread from starting.
    DoRegistration();
    if (!ReadLoggingConfiguration())
    {
        // Whatever was logged about it cannot reach the log any more: this thread is the log.
        WriteEntry(LOG_ERR, TimeInfo().ToString() +
                                " :: LoggingControl::Initialize  Unable to read the logging configuration, "
                                "no log entries or data files will be written");
        return false;
    }
    // Set only now, because ReadLoggingConfiguration is what fills m_logDataFilePath.
    m_sdCard.SetMountPoint(m_logDataFilePath);
    return true;
}

int LoggingControl::Exit()
{
    // The base class ends first, so that anything written while it does so still comes before
    // closelog.
    const int result = ThreadControl::Exit();
    closelog();
    return result;
}

bool LoggingControl::DoRegistration()
{
    // The three error types have no case of their own in ProcessDataMessage and are dropped there;
    // a type added here needs a case there to have an effect.
    return SubscribeDataMessages({{MEASUREMENT_DATA_MESSAGE, nullptr},
                                  {MEASUREMENT_STEP_DATA_MESSAGE, nullptr},
                                  {MEASUREMENT_STATUS_MESSAGE, nullptr},
                                  {LOGGING_DATA_MESSAGE, nullptr},
                                  {DEVICE_ERROR_DATA_MESSAGE, nullptr},
                                  {SYSTEM_ERROR_DATA_MESSAGE, nullptr},
                                  {WATCHDOG_ERROR_DATA_MESSAGE, nullptr}},
                                 OnRefusal::TryTheRest);
}

void LoggingControl::ReadFormat(const StdString& key, const StdString& text, int& format)
{
    for (int n = 0; n < kDataLogFormatCount; ++n)
    {
        if (text == DataLogFormatNames[n])
        {
            format = n;
            return;
        }
    }
    // Reached only when no name matched, so format still holds its old value. That value is a
    // valid index here: it starts as CSV and is otherwise set only from the loop above.
    Log("LoggingControl::ReadLoggingConfiguration  Unknown data file format \"" + text + "\" of " + key +
            ", keeping " + DataLogFormatNames[format],
        WARNING_LOG_LEVEL);
}

bool LoggingControl::ReadLoggingConfiguration()
{
    SystemConfigurationFile* configuration = GetSystemConfiguration();
    LoggingConfigInfo* section = configuration == nullptr ? nullptr : configuration->GetLoggingConfigInfo();
    if (section == nullptr)
    {
        // Without a configuration there is no path to name, so only a missing section is reported
        // here. Initialize writes its own entry in both cases.
        if (configuration != nullptr)
        {
            MessageController::LogToSystemLog("LoggingControl::ReadLoggingConfiguration Missing configuration "
                                              "section \"" + StdString(LoggingConfigInfo::kSectionName) +
                                                  "\" in \"" + configuration->GetPath() + "\"",
                                              ERROR_LOG_LEVEL, Controller::LoggingControl);
        }
        return false;
    }
    // Texts about its own configuration cannot wait in the queue of a thread that is about to end.
    ConfigurationReader reader(section, LoggingConfigInfo::kSectionName, "LoggingControl::ReadLoggingConfiguration",
                               Controller::LoggingControl);
    reader.SetFile(configuration->GetPath());
    reader.SetReport(ConfigurationReader::Report::SystemLog);

    StdString level;
    if (reader.ReadText("LoggingLevel", level))
    {
        // An unknown name keeps the level as it is.
        for (int n = 0; n < kLogLevelCount; ++n)
        {
            if (level == LogLevelNames[n])
            {
                // The position of a name in LogLevelNames is the level itself, hence the cast of
                // the index.
                SetLoggingLevel(static_cast<LogLevel>(n));
                break;
            }
        }
    }

    // One string serves all three formats; each use depends on its own ReadText result, so that
    // the text of one kind is not applied to the next.
    StdString format;
    reader.ReadBool("LogMeasurementData", m_logMeasurementData);
    if (reader.ReadText("LogMeasurementDataFileFormat", format))
    {
        ReadFormat("LogMeasurementDataFileFormat", format, m_measurementDataFormat);
    }
    reader.ReadBool("LogMeasurementStepData", m_logStepData);
    if (reader.ReadText("LogMeasurementStepDataFileFormat", format))
    {
        ReadFormat("LogMeasurementStepDataFileFormat", format, m_stepDataFormat);
    }
    reader.ReadBool("LogStatusData", m_logStatusData);
    if (reader.ReadText("LogStatusDataFileFormat", format))
    {
        ReadFormat("LogStatusDataFileFormat", format, m_statusDataFormat);
    }

    // The card is mounted on it: an empty or relative directory would put the data files anywhere.
    reader.ReadPath("LogDataFilePath", m_logDataFilePath);
    reader.ReadText("LogMeasurementDataFileName", m_measurementDataFileName);
    reader.ReadText("LogMeasurementStepDataFileName", m_stepDataFileName);
    reader.ReadText("LogStatusDataFileName", m_statusDataFileName);
    // On false, Initialize fails before the mount point is set, although the settings read so far
    // stay in the members.
    return reader.IsComplete();
}

// Returns false only for a null message. A failed write or an invalid level is logged and the
// message still counts as processed.
bool LoggingControl::ProcessDataMessage(DataMessage* message)
{
    if (message == nullptr)
    {
        return false;
    }
    // The data type picks the case and dynamic_cast checks the class: a message whose class does
    // not fit its type is passed over without an entry.
    switch (message->GetDataType())
    {
    case LOGGING_DATA_MESSAGE:
        if (auto* log = dynamic_cast<LogInfoMessage*>(message))
        {
            const LogInfo& info = log->GetLogInfo();
            // Both ends are included, so an error text at level 3 is written as LOG_ERR and a
            // rumor as LOG_DEBUG. For a level outside the range the text itself is not written,
            // only where it came from.
            if (info.GetLevel() >= EMERGENCY_LOG_LEVEL && info.GetLevel() <= RUMOR_LOG_LEVEL)
            {
                WriteEntry(SyslogPriority(info.GetLevel()), info.ToString());
            }
            else
            {
                const ThreadControl* source = message->GetSource();
                Log("Invalid Log Message Type from - " + (source != nullptr ? source->GetName()
                                                                             : message->GetSourceName()),
                    DEBUG_LOG_LEVEL);
            }
        }
        break;
    case MEASUREMENT_DATA_MESSAGE:
        if (auto* measurement = dynamic_cast<MeasurementMessage*>(message))
        {
            if (!WriteMeasurementData(*measurement))
            {
                // WriteData has already logged the cause of a bad format or a failed row; when the
                // file did not open, this is the only text logged here. The same holds for the
                // step and status cases.
                Log("LoggingControl::ProcessDataMessage :: Problem writting measurement data to file", ERROR_LOG_LEVEL);
            }
        }
        break;
    case MEASUREMENT_STEP_DATA_MESSAGE:
        if (auto* step = dynamic_cast<MeasurementStepDataMessage*>(message))
        {
            if (!WriteStepData(*step))
            {
                Log("LoggingControl::ProcessDataMessage :: Problem writting step data to file", ERROR_LOG_LEVEL);
            }
        }
        break;
    case MEASUREMENT_STATUS_MESSAGE:
        if (auto* status = dynamic_cast<MeasurementStatusMessage*>(message))
        {
            // Status texts are not log texts: the logging level does not hold them back.
            WriteEntry(LOG_DEBUG, status->GetMeasurementStatusInfo().ToString());
            if (!WriteStatusData(*status))
            {
                Log("LoggingControl::ProcessDataMessage :: Problem writting status data to file", ERROR_LOG_LEVEL);
            }
        }
        break;
    default:
        // The error reports and anything else are taken and dropped.
        break;
    }
    return true;
}

// The values must follow the field order of DataKind. The first four bind to members of this
// object, so the bundle shows their current state, writes to the real file and must not outlive
// the controller.
LoggingControl::DataKind LoggingControl::MeasurementKind()
{
    return DataKind{m_logMeasurementData,
                    m_measurementDataFormat,
                    m_measurementDataFile,
                    m_measurementDataFileName,
                    "LoggingControl::WriteMeasurementData :: Invalid Measurement Data Log format NO data will be logged",
                    "LoggingControl::WriteMeasurementData :: Problem writing column information data to CSV file",
                    "LoggingControl::WriteMeasurementData :: Problem writing data to CSV file"};
}

LoggingControl::DataKind LoggingControl::StepKind()
{
    return DataKind{m_logStepData,
                    m_stepDataFormat,
                    m_stepDataFile,
                    m_stepDataFileName,
                    "LoggingControl::WriteStepData :: Invalid Step Data Log format NO data will be logged",
                    "LoggingControl::WriteStepData :: Problem writing column information data to CSV file",
                    "LoggingControl::WriteStepData :: Problem writing data to CSV file"};
}

LoggingControl::DataKind LoggingControl::StatusKind()
{
    return DataKind{m_logStatusData,
                    m_statusDataFormat,
                    m_statusDataFile,
                    m_statusDataFileName,
                    "LoggingControl::WriteStatusData :: Invalid Status Data Log format NO data will be logged",
                    "LoggingControl::WriteStatusData :: Problem writing column information data to CSV file",
                    "LoggingControl::WriteStatusData :: Problem writing data to CSV file"};
}

bool LoggingControl::WriteMeasurementData(const MeasurementMessage& message)
{
    return WriteData(MeasurementKind(), message.GetCSVHeader(), message.GetCSVRow());
}

bool LoggingControl::WriteStepData(const MeasurementStepDataMessage& message)
{
    // All rows of the message go out in a single write, so a failure is reported once per message
    // and not per row.
    return WriteData(StepKind(), message.GetCSVHeader(), message.GetCSVRows());
}

bool LoggingControl::WriteStatusData(const MeasurementStatusMessage& message)
{
    return WriteData(StatusKind(), message.GetCSVHeader(), message.GetCSVRow());
}

bool LoggingControl::WriteData(const DataKind& kind, const StdString& header, const StdString& rows)
{
    // A kind that is switched off or set to XML succeeds without touching a file. BINARY and TEXT
    // are refused below, with an error text for each message.
    if (!kind.enabled || kind.format == XML_DATA_LOG_FORMAT)
    {
        return true;
    }
    if (kind.format != CSV_DATA_LOG_FORMAT)
    {
        Log(kind.invalidFormatText, ERROR_LOG_LEVEL);
        return false;
    }
    // OpenDataFile returns nothing, so IsOpen is what tells whether it worked.
    OpenDataFile(kind);
    if (!kind.file.IsOpen())
    {
        return false;
    }
    // A header starts every new file, and only a new one: a restart on the same day appends.
    if (kind.file.IsEmpty() && !kind.file.Write(header))
    {
        // A failed header does not stop the row; the result depends on the row alone.
        Log(kind.headerFailedText, ERROR_LOG_LEVEL);
    }
    // A row counts as written only once flushed to the card whole; the write does both.
    if (!kind.file.Write(rows))
    {
        Log(kind.rowFailedText, ERROR_LOG_LEVEL);
        return false;
    }
    return true;
}

// Leaves a file of today as it is and replaces one of an earlier day. The day is checked only when
// this is called, so a file opened before midnight stays open until the next row of its kind
// arrives.
void LoggingControl::OpenDataFile(const DataKind& kind)
{
    if (kind.file.IsOpen())
    {
        // The whole date: the same day of another month is another file.
        TimeInfo now;
        // Must give the same form as the file's GetDate: if the two differed, the file would be
        // closed and opened again for each row.
        now.SetFormat("%Y-%m-%d");
        if (now.GetTimeString(0) == kind.file.GetDate())
        {
            return;
        }
        kind.file.Close();
    }
    kind.file.SetSdCard(&m_sdCard);
    // A refused name leaves the file closed, which WriteData then sees through IsOpen.
    if (kind.file.SetName(kind.fileName))
    {
        kind.file.Open();
    }
}

void LoggingControl::OpenMeasurementDataFile()
{
    // Opens the file without writing a header or a row, and without looking at the kind's enabled
    // switch, which only WriteData checks.
    OpenDataFile(MeasurementKind());
}

void LoggingControl::OpenStepDataFile()
{
    OpenDataFile(StepKind());
}

void LoggingControl::OpenStatusDataFile()
{
    OpenDataFile(StatusKind());
}
