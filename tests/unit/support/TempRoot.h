#ifndef TESTS_UNIT_SUPPORT_TEMPROOT_H
#define TESTS_UNIT_SUPPORT_TEMPROOT_H

#include <string>

// A fresh temporary folder, removed with everything in it when the object goes.
class TempRoot
{
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& Path() const { return m_path; }
    // Path() + relative (relative starts with '/').
    std::string operator/(const std::string& relative) const { return m_path + relative; }

    static void WriteText(const std::string& path, const std::string& text);
    static std::string ReadText(const std::string& path);
    static bool Exists(const std::string& path);

private:
    std::string m_path;
};

#endif
