#ifndef CYCLETOOL_MOUNTENTRY_H
#define CYCLETOOL_MOUNTENTRY_H

#include <string>

// Lookups in the mount table (/etc/mtab) and the parts of one entry.
class MountEntry
{
public:
    // True when an entry of the table is mounted exactly on mountPoint: the directory is compared whole
    // ("/mnt/sd-card2" does not mount "/mnt/sd-card"), with the table's escapes ("\040") decoded and
    // trailing slashes not counted.
    bool IsInMountTable(const std::string& mountPoint) const;

    // Each setter ignores an empty text and returns false.
    bool SetMountPoint(const std::string& text);
    std::string GetMountPoint() const { return m_mountDirectory; }
    bool SetDevice(const std::string& text);
    std::string GetDevice() const { return m_device; }
    bool SetFileSystemType(const std::string& text);
    std::string GetFileSystemType() const { return m_fileSystemType; }

    // Opens the table and closes it again; true when it opened. Empty arguments keep the defaults.
    bool OpenMountTable(const std::string& path = "/etc/mtab", const std::string& mode = "r") const;
    // Per mounted file system, on standard output: device, directory, size, free and available bytes.
    void PrintDiskUsage() const;

private:
    std::string m_device;
    std::string m_mountDirectory;
    std::string m_fileSystemType;
};

#endif
