#ifndef FRAMEWORKS_UTILITIES_MOUNTENTRY_H
#define FRAMEWORKS_UTILITIES_MOUNTENTRY_H

#include "Frameworks/Utilities/StdString.h"

// Lookups in the system's mount table (/etc/mtab) and the parts of one of its entries.
class MountEntry
{
public:
    // True when some entry of the table is mounted exactly on mountPoint. The directory field is
    // compared whole ("/mnt/sd" is not mounted because "/mnt/sd-card" is); trailing slashes do not count.
    bool IsInMountTable(const StdString& mountPoint) const;

    StdString GetDevice() const { return m_device; }
    StdString GetDirectory() const { return m_directory; }
    StdString GetFileSystemType() const { return m_fileSystemType; }
    // Each setter ignores an empty text and returns false.
    bool SetDevice(const StdString& device);
    bool SetDirectory(const StdString& directory);
    bool SetFileSystemType(const StdString& type);

    // Opens the table with setmntent and closes it again; true when it could be opened. Empty
    // arguments keep the defaults.
    bool OpenMountTable(const StdString& path = "/etc/mtab", const StdString& mode = "r") const;
    // One line per mounted file system on standard output: device, directory, size, free and available
    // bytes.
    void PrintDiskUsage() const;

    // The directory field of one mount-table line, with the table's octal escapes ("\040") decoded;
    // empty for a line with fewer than two fields.
    static StdString DirectoryOf(const StdString& line);

private:
    StdString m_device;
    StdString m_directory;
    StdString m_fileSystemType;
    StdString m_options;
    StdString m_dumpFrequency;
    StdString m_passNumber;
};

#endif
