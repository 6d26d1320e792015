#include "Platform/Simulation/SimulatedPlatform.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// The folders a board always has; everything else the program creates itself.
const char* const kBoardFolders[] = {
    "/dev", "/etc", "/mnt", "/sys/class/gpio", "/sys/class/pwm/pwmchip0", "/sys/block",
    "/usr/share/vetra/bin/configuration", "/var/log/vetra/data", "/simulation",
};

// The folders of path below root; nothing above the root is ever made.
void MakeTree(const std::string& root, const std::string& path)
{
    std::string partial = root;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
    {
        if (part.empty())
        {
            continue;
        }
        partial += "/" + part;
        ::mkdir(partial.c_str(), 0755);
    }
}

// The root as an absolute path without "." or "..", taken once: a relative root would otherwise be
// built from "/" while every lookup stayed relative to the working directory.
std::string AbsoluteRoot(const std::string& root)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(root, error);
    if (error)
    {
        absolute = root;
    }
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
    {
        text.pop_back();
    }
    return text;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        lines.push_back(line);
    }
    return lines;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines)
    {
        out << line << '\n';
    }
    out.close();
    return !out.fail();
}

// Field n (0-based) of a mount-table line.
std::string MountField(const std::string& line, int n)
{
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i <= n; ++i)
    {
        if (!(fields >> field))
        {
            return std::string();
        }
    }
    return field;
}
}  // namespace

SimulatedPlatform::SimulatedPlatform(const std::string& root) : m_root(AbsoluteRoot(root))
{
    ::mkdir(m_root.c_str(), 0755);
    for (const char* folder : kBoardFolders)
    {
        MakeTree(m_root, folder);
    }
    std::ofstream touch(m_root + "/etc/mtab", std::ios::app);
    BuildDevices();
}

std::string SimulatedPlatform::MapPath(const std::string& absolutePath) const
{
    std::vector<std::string> parts;
    std::stringstream in(absolutePath);
    std::string part;
    while (std::getline(in, part, '/'))
    {
        if (part.empty() || part == ".")
        {
            continue;
        }
        if (part == "..")
        {
            if (!parts.empty())
            {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string mapped = m_root;
    for (const std::string& p : parts)
    {
        mapped += "/" + p;
    }
    return mapped;
}

int SimulatedPlatform::Mount(const std::string& source, const std::string& target, const std::string& fileSystem,
                             unsigned long /*flags*/, const void* /*data*/)
{
    // The kernel resolves an empty path to nothing, not to the root.
    if (source.empty() || target.empty())
    {
        errno = ENOENT;
        return -1;
    }
    struct stat info;
    if (::stat(MapPath(source).c_str(), &info) != 0)
    {
        errno = ENOENT;
        return -1;
    }
    if (::stat(MapPath(target).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        errno = ENOENT;
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_mountLock);
    const std::string mtab = MapPath("/etc/mtab");
    std::vector<std::string> lines = ReadLines(mtab);
    for (const std::string& line : lines)
    {
        if (MountField(line, 1) == target)
        {
            errno = EBUSY;
            return -1;
        }
    }
    lines.push_back(source + " " + target + " " + fileSystem + " rw,relatime 0 0");
    if (!WriteLines(mtab, lines))
    {
        errno = EIO;
        return -1;
    }
    return 0;
}

int SimulatedPlatform::Unmount(const std::string& target)
{
    std::lock_guard<std::mutex> lock(m_mountLock);
    const std::string mtab = MapPath("/etc/mtab");
    std::vector<std::string> lines = ReadLines(mtab);
    std::vector<std::string> kept;
    bool found = false;
    for (const std::string& line : lines)
    {
        if (!found && MountField(line, 1) == target)
        {
            found = true;
            continue;
        }
        kept.push_back(line);
    }
    if (!found)
    {
        errno = EINVAL;
        return -1;
    }
    if (!WriteLines(mtab, kept))
    {
        errno = EIO;
        return -1;
    }
    return 0;
}

int SimulatedPlatform::Stat(const std::string& path, struct stat* info)
{
    if (m_instrument->IsMissing(BoardPath(path)))
    {
        errno = ENOENT;
        return -1;
    }
    const int result = LinuxPlatform::Stat(path, info);
    const std::string mapped = MapPath(path);
    const std::string cards = MapPath("/dev/mmcblk");
    if (result == 0 && S_ISREG(info->st_mode) && mapped.compare(0, cards.size(), cards) == 0)
    {
        info->st_mode = (info->st_mode & ~static_cast<mode_t>(S_IFMT)) | S_IFBLK;
    }
    return result;
}
