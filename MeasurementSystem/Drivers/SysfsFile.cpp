/*
 * Performs each file access as a complete open, use and close through the Platform object, so a
 * descriptor lives only as long as the call. Write tells a failed open apart from a refused value,
 * while the other calls reduce a failure to false.
 */
#include "Drivers/SysfsFile.h"

#include <fcntl.h>

#include <cctype>

#include "Platform/Platform.h"

SysfsFile::Result SysfsFile::Write(const StdString& path, const StdString& text)
{
    Platform& platform = Platform::Get();
    const int fd = platform.Open(path, O_WRONLY);
    if (fd < 0)
    {
        return OpenFailed;
    }
    // A short write counts as refused. The close runs whether or not the write worked, so the
    // descriptor is released either way.
    const bool written = platform.Write(fd, text.c_str(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = platform.Close(fd) == 0;
    return written && closed ? Done : Refused;
}

bool SysfsFile::ReadWord(const StdString& path, StdString& word)
{
    Platform& platform = Platform::Get();
    const int fd = platform.Open(path, O_RDONLY);
    if (fd < 0)
    {
        return false;
    }
    char buffer[128];
    const ssize_t n = platform.Read(fd, buffer, sizeof(buffer) - 1);
    platform.Close(fd);
    if (n < 0)
    {
        return false;
    }
    size_t start = 0;
    while (start < static_cast<size_t>(n) && std::isspace(static_cast<unsigned char>(buffer[start])))
    {
        ++start;
    }
    size_t end = start;
    while (end < static_cast<size_t>(n) && !std::isspace(static_cast<unsigned char>(buffer[end])))
    {
        ++end;
    }
    // An empty or blank file gives an empty word and still returns true, so callers test for
    // emptiness themselves.
    word = std::string(buffer + start, end - start);
    return true;
}

bool SysfsFile::DirectoryExists(const StdString& path)
{
    Platform& platform = Platform::Get();
    const int fd = platform.Open(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
    {
        return false;
    }
    platform.Close(fd);
    return true;
}

void PrintDriverMessage(FILE* stream, const char* text)
{
    std::fputs(text, stream);
    std::fflush(stream);
}
