#ifndef CYCLETOOL_FILESTATUS_H
#define CYCLETOOL_FILESTATUS_H

#include <sys/stat.h>

#include <string>

// Type tests on a board path. Each test examines the path it is given when that has at least six
// characters, and the object's own path otherwise; a failed stat is false.
class FileStatus
{
public:
    FileStatus() = default;
    // Keeps path (at least six characters) as the default of the tests.
    explicit FileStatus(const std::string& path);

    bool IsBlockDevice(const std::string& path);
    bool IsCharacterDevice(const std::string& path);
    bool IsDirectory(const std::string& path);
    bool IsFifo(const std::string& path);
    bool IsRegularFile(const std::string& path);
    bool IsSocket(const std::string& path);
    // The link itself (lstat), not what it points to.
    bool IsSymbolicLink(const std::string& path);

    // Paths shorter than this are not taken.
    static constexpr size_t kShortestPath = 6;

private:
    const std::string& Chosen(const std::string& path) const;
    bool HasType(const std::string& path, unsigned type);

    std::string m_filePath;
    // 64-bit on the board too: the build sets _FILE_OFFSET_BITS=64.
    struct stat m_status{};
};

#endif
