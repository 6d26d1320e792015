#ifndef PLATFORM_SIMULATION_BOARDFILES_H
#define PLATFORM_SIMULATION_BOARDFILES_H

#include <string>
#include <vector>

// The files of the simulated board under its root, named by their board paths ("/sys/class/gpio"), each
// written and read whole as a sysfs attribute is.
class BoardFiles
{
public:
    explicit BoardFiles(const std::string& root) : m_root(root) {}

    std::string Path(const std::string& boardPath) const { return m_root + boardPath; }

    bool Write(const std::string& boardPath, const std::string& text) const;
    // Writes the text only when there is no such file yet.
    void Create(const std::string& boardPath, const std::string& text) const;
    // Empty when the file cannot be read.
    std::string Read(const std::string& boardPath) const;

    bool IsFolder(const std::string& boardPath) const;
    bool MakeFolder(const std::string& boardPath) const;
    // With the folders above it.
    void MakeFolders(const std::string& boardPath) const;
    // With everything in it.
    bool RemoveFolder(const std::string& boardPath) const;
    // The names of the folders in it.
    std::vector<std::string> Folders(const std::string& boardPath) const;

private:
    std::string m_root;
};

#endif
