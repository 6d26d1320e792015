#ifndef SYSTEM_LOGGINGCONTROL_MEASUREMENTBINARYFILE_H
#define SYSTEM_LOGGINGCONTROL_MEASUREMENTBINARYFILE_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <ios>

#include "Frameworks/Utilities/StdString.h"
#include "System/LoggingControl/MeasurementDataPoint.h"
#include "System/LoggingControl/MeasurementPointBuffer.h"

// A file of 12-byte little-endian records without header: CRC-32 of the next eight bytes, seconds
// (int32), value (float). It keeps the points it writes or reads in its buffer. An object belongs to
// the thread that made it.
class MeasurementBinaryFile
{
public:
    static constexpr size_t RecordSize = 12;

    // Both open the path (see Open); a null path opens nothing.
    MeasurementBinaryFile(const char* path, std::ios_base::openmode mode, bool write);
    MeasurementBinaryFile(const StdString& path, std::ios_base::openmode mode, bool write);
    // Opens the stored path, which is empty here, so the file stays closed until Open.
    explicit MeasurementBinaryFile(bool write);
    virtual ~MeasurementBinaryFile() = default;

    MeasurementBinaryFile(const MeasurementBinaryFile&) = delete;
    MeasurementBinaryFile& operator=(const MeasurementBinaryFile&) = delete;

    // Writing drops "in" and adds "out" to mode, reading the other way round; "binary" always. True
    // when the file is open.
    bool Open(const StdString& path, std::ios_base::openmode mode, bool write);
    // True when the file was open.
    virtual bool Close();
    // True when the stream is still good after writing count bytes.
    virtual bool Write(const void* bytes, int count);
    // True when the stream is still good after reading count bytes.
    bool ReadBytes(void* destination, size_t count);
    // The file's length; 0 when it is not open.
    std::streamoff GetFileSize();

    // Adds the point to the buffer, which computes its CRC, and appends its record and flushes. True
    // only when the record reached the file.
    virtual bool WritePoint(const MeasurementDataPoint& point);
    // Appends a record for each point of buffer, oldest first, with the CRC the point carries; no flush.
    // True when the last record was written whole.
    bool WriteAll(const MeasurementPointBuffer& buffer);
    // Reads every whole record from the start into the buffer and returns to the read position it was
    // at. A record whose CRC does not match its bytes is left out and makes the result false.
    const MeasurementPointBuffer& ReadAll();

    bool GetLastResult() const { return m_lastResult; }
    bool IsOpen() const { return m_file.is_open(); }
    const StdString& GetPath() const { return m_path; }

private:
    bool WriteWord(uint32_t value);
    bool WriteRecord(uint32_t crc, int32_t seconds, float measurement);
    bool ReadWord(uint32_t& value);

    MeasurementDataPoint m_lastPoint;
    MeasurementPointBuffer m_buffer;
    std::fstream m_file;
    StdString m_path;
    bool m_lastResult = false;
};

#endif
