#ifndef SYSTEM_LOGGINGCONTROL_LOGGINGCONTROL_H
#define SYSTEM_LOGGINGCONTROL_LOGGINGCONTROL_H

#include "Frameworks/Threading/ThreadControl.h"
#include "Frameworks/Utilities/SdCard.h"
#include "Frameworks/Utilities/SdCardLogFile.h"
#include "Frameworks/Utilities/StdString.h"

class MeasurementMessage;
class MeasurementStatusMessage;
class MeasurementStepDataMessage;

// The data-file formats a data kind can be configured with; only CSV is written.
enum DataLogFormat
{
    CSV_DATA_LOG_FORMAT = 0,
    XML_DATA_LOG_FORMAT = 1,
    BINARY_DATA_LOG_FORMAT = 2,
    TEXT_DATA_LOG_FORMAT = 3
};
constexpr int kDataLogFormatCount = 4;
extern const StdString DataLogFormatNames[kDataLogFormatCount];

// The controller thread that owns the system log and the data files: every routed log text goes to
// syslog, and every measurement result, step and status row to its daily CSV file on the SD card.
class LoggingControl final : public ThreadControl
{
public:
    // Starts the thread.
    LoggingControl();
    // Closes the three files, then unmounts the data directory.
    ~LoggingControl() override;

    bool Initialize() override;
    int Exit() override;
    bool DoRegistration() override;
    bool ProcessDataMessage(DataMessage* message) override;

    bool ReadLoggingConfiguration();

    bool WriteMeasurementData(const MeasurementMessage& message);
    bool WriteStepData(const MeasurementStepDataMessage& message);
    bool WriteStatusData(const MeasurementStatusMessage& message);

    void OpenMeasurementDataFile();
    void OpenStepDataFile();
    void OpenStatusDataFile();

    // The syslog priority of a log level: levels 0 to 7 are the syslog severities of the same number;
    // RUMOR_LOG_LEVEL, below debug, is written as debug.
    static int SyslogPriority(int level);

private:
    // One data kind's settings, file and failure texts.
    struct DataKind
    {
        const bool& enabled;
        const int& format;
        SdCardLogFile& file;
        const StdString& fileName;
        const char* invalidFormatText;
        const char* headerFailedText;
        const char* rowFailedText;
    };
    DataKind MeasurementKind();
    DataKind StepKind();
    DataKind StatusKind();

    bool WriteData(const DataKind& kind, const StdString& header, const StdString& rows);
    void OpenDataFile(const DataKind& kind);
    // A format text that names none of the formats keeps the current one, with a warning.
    void ReadFormat(const StdString& key, const StdString& text, int& format);
    static void WriteEntry(int priority, const StdString& text);

    SdCard m_sdCard;
    StdString m_logDataFilePath;
    bool m_logStatusData = false;
    int m_statusDataFormat = CSV_DATA_LOG_FORMAT;
    SdCardLogFile m_statusDataFile;
    StdString m_statusDataFileName;
    bool m_logStepData = false;
    int m_stepDataFormat = CSV_DATA_LOG_FORMAT;
    SdCardLogFile m_stepDataFile;
    StdString m_stepDataFileName;
    bool m_logMeasurementData = false;
    int m_measurementDataFormat = CSV_DATA_LOG_FORMAT;
    SdCardLogFile m_measurementDataFile;
    StdString m_measurementDataFileName;
};

#endif
