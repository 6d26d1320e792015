/*
 * Creates a uniquely named folder for a test, removes its tree on destruction, and reads and
 * writes whole files unchanged.
 */
#include "support/TempRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempRoot::TempRoot()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so pattern then
    // holds the real path.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vetra-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempRoot::~TempRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void TempRoot::WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string TempRoot::ReadText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempRoot::Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}
