#ifndef TESTS_UNIT_SUPPORT_SMALLTMPFS_H
#define TESTS_UNIT_SUPPORT_SMALLTMPFS_H

#include <cstddef>
#include <string>

// A small tmpfs mounted on a folder for the life of the object, to run a file system out of space for
// real. Mounting needs CAP_SYS_ADMIN (the tests run as root); when it is refused, Error() says why and
// the test skips.
class SmallTmpfs
{
public:
    // Makes the folder when it is missing.
    SmallTmpfs(const std::string& folder, size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }

    // Takes every free block with a filler file; Free removes it again.
    bool Fill();
    void Free();

private:
    std::string m_folder;
    bool m_mounted = false;
    std::string m_error;
};

#endif
