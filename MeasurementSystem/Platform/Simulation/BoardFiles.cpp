#include "Platform/Simulation/BoardFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

bool BoardFiles::Write(const std::string& boardPath, const std::string& text) const
{
    // Overwritten in place and cut to length after, never truncated first: a kernel's attribute never reads
    // empty, and a program that ends in the middle of a write (a second signal's end at once) must not
    // leave an attribute empty for whoever looks at the board next.
    const int fd = ::open(Path(boardPath).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        return false;
    }
    const bool written = ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                         ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    return ::close(fd) == 0 && written;
}

void BoardFiles::Create(const std::string& boardPath, const std::string& text) const
{
    struct stat info;
    if (::stat(Path(boardPath).c_str(), &info) != 0)
    {
        Write(boardPath, text);
    }
}

std::string BoardFiles::Read(const std::string& boardPath) const
{
    std::string text;
    const int fd = ::open(Path(boardPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return text;
    }
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0)
    {
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool BoardFiles::IsFolder(const std::string& boardPath) const
{
    struct stat info;
    return ::stat(Path(boardPath).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool BoardFiles::MakeFolder(const std::string& boardPath) const
{
    return ::mkdir(Path(boardPath).c_str(), 0755) == 0;
}

void BoardFiles::MakeFolders(const std::string& boardPath) const
{
    std::error_code error;
    std::filesystem::create_directories(Path(boardPath), error);
}

bool BoardFiles::RemoveFolder(const std::string& boardPath) const
{
    std::error_code error;
    std::filesystem::remove_all(Path(boardPath), error);
    return !error;
}

std::vector<std::string> BoardFiles::Folders(const std::string& boardPath) const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Path(boardPath), error))
    {
        if (entry.is_directory())
        {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}
