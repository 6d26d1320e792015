/*
 * Keeps the descriptive data of a journal export on top of XMLData and owns a mapped file. The
 * setters only store their values and no operation here reads them, so they may be called in any
 * order.
 */
#ifndef SYSTEM_LOGGINGCONTROL_JOURNALEXPORTFILE_H
#define SYSTEM_LOGGINGCONTROL_JOURNALEXPORTFILE_H

#include "Frameworks/Utilities/StdString.h"
#include "Frameworks/Utilities/TimeInfo.h"
#include "Frameworks/Utilities/XMLData.h"
#include "System/LoggingControl/MemoryMappedFile.h"

// The file a journal is exported to. Only the structure exists: the file operations return 0 and
// touch nothing. Both times are the construction time until set.
class JournalExportFile : public XMLData
{
public:
    JournalExportFile() = default;
    ~JournalExportFile() override = default;

    // Virtual, so that a derived class can supply the transfer. The 0 returned here does not tell
    // that data was moved.
    virtual int Export() { return 0; }
    virtual int Import() { return 0; }

    // A 0 from these is no sign that a file exists, is open or was written.
    int Open() { return 0; }
    int Close() { return 0; }
    int Create() { return 0; }
    int Remove() { return 0; }
    int AddEntry() { return 0; }
    int Flush() { return 0; }

    // The reference is read-only and valid only while this object lives.
    const MemoryMappedFile& GetMappedFile() const { return m_mappedFile; }

    TimeInfo GetStartTime() const { return m_startTime; }
    void SetStartTime(const TimeInfo& value) { m_startTime = value; }
    // Name and directory are kept apart; nothing here joins or checks them.
    StdString GetFileName() const { return m_fileName; }
    void SetFileName(const StdString& value) { m_fileName = value; }
    StdString GetDirectory() const { return m_directory; }
    void SetDirectory(const StdString& value) { m_directory = value; }
    StdString GetSerialNumber() const { return m_serialNumber; }
    void SetSerialNumber(const StdString& value) { m_serialNumber = value; }
    StdString GetDescription() const { return m_description; }
    void SetDescription(const StdString& value) { m_description = value; }
    TimeInfo GetEndTime() const { return m_endTime; }
    void SetEndTime(const TimeInfo& value) { m_endTime = value; }

private:
    MemoryMappedFile m_mappedFile;
    TimeInfo m_startTime;
    StdString m_fileName;
    StdString m_directory;
    StdString m_serialNumber;
    StdString m_description;
    TimeInfo m_endTime;
};

#endif
