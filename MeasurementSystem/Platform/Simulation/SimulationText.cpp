/*
 * Formats short texts and turns attribute text into numbers by strict rules: a parser that refuses
 * its input returns false and leaves the caller's value untouched. The parsers differ in the
 * blanks they accept: two trim both ends, ParseIndex drops a single newline.
 */
#include "Platform/Simulation/SimulationText.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace SimulationText
{
std::string Format(const char* format, ...)
{
    char text[160];
    va_list arguments;
    va_start(arguments, format);
    // Longer results are cut to 159 characters and the terminator.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
    {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool ParseUnsigned(const std::string& text, uint64_t& value)
{
    const std::string digits = Trimmed(text);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    errno = 0;
    const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, 10);
    // errno catches what overflows 64 bits; the comparison then narrows the range, so 4294967295
    // passes and 4294967296 is refused.
    if (errno != 0 || parsed > 0xFFFFFFFFull)
    {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseSigned(const std::string& text, long& value)
{
    const std::string digits = Trimmed(text);
    if (digits.empty())
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(digits.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
    {
        return false;
    }
    value = parsed;
    return true;
}

bool IsDecimal(const std::string& text)
{
    // At most nine digits keep the largest value, 999999999, within a 32-bit int, so atoi in
    // ParseIndex cannot overflow.
    return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

bool ParseIndex(const std::string& text, int& value)
{
    std::string digits = text;
    if (!digits.empty() && digits.back() == '\n')
    {
        digits.pop_back();
    }
    if (!IsDecimal(digits))
    {
        return false;
    }
    value = std::atoi(digits.c_str());
    return true;
}
}  // namespace SimulationText
