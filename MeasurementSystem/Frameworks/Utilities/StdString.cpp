/*
 * Builds a forgiving text class on std::string: searches answer with an int position or -1,
 * out-of-range positions are clamped or ignored, and null C strings act as empty text or as no
 * match. Assignment and appending go through Assign and Append, which read C strings, so they stop
 * at the first NUL, while the copy constructor keeps the full bytes. ToInt and ToBool normalize
 * the object itself before reading it. Both printf-style entry points share FormatInto, which
 * prints into a separate buffer before touching the text.
 */
#include "Frameworks/Utilities/StdString.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
const char* const kBlanks = " \t\r\n";

// Base-16 reading as "%x" does it (optional sign and 0x prefix), saturating at 32 bits on every machine.
int ReadHex32(const char* text)
{
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
    {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        ++p;
    }
    // The prefix is skipped only when a hex digit follows it; a bare "0x" is read as its leading 0
    // and stops at the x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
    {
        p += 2;
    }
    uint64_t value = 0;
    bool any = false;
    bool overflow = false;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p)
    {
        any = true;
        const int c = std::tolower(static_cast<unsigned char>(*p));
        const uint64_t digit = (c >= 'a') ? static_cast<uint64_t>(c - 'a' + 10) : static_cast<uint64_t>(c - '0');
        value = value * 16 + digit;
        // Clamping after each digit keeps the next product below 2^36, so the 64-bit accumulator
        // cannot wrap however many digits follow.
        if (value > UINT32_MAX)
        {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    if (!any)
    {
        return 0;
    }
    uint32_t bits = static_cast<uint32_t>(value);
    // Negation is modulo 2^32: "-0x10" becomes 0xfffffff0 and returns -16. Once the value has
    // overflowed the sign is ignored, and the saturated bits return -1.
    if (negative && !overflow)
    {
        bits = 0u - bits;
    }
    return static_cast<int32_t>(bits);
}

// Parsing stops at the first character that is not a digit, so "12abc" gives 12 and a text without
// digits gives 0. The 64-bit intermediate leaves room to detect and clamp values outside 32 bits,
// even where long has only 32.
int ReadDecimal32(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
    {
        return INT32_MAX;
    }
    if (value < INT32_MIN)
    {
        return INT32_MIN;
    }
    return static_cast<int>(value);
}
}  // namespace

StdString::StdString(const StdString& other) : std::string(other) {}

StdString::StdString(const char* text) : std::string(text != nullptr ? text : "") {}

StdString::StdString(char c) : std::string(1, c) {}

StdString::StdString(const std::string& text) : std::string(text) {}

// The old text is cleared before the new one is read, so text must not point into this object's
// own buffer.
StdString& StdString::Assign(const char* text)
{
    clear();
    return Append(text);
}

StdString& StdString::operator=(const StdString& other)
{
    // Without this check, Assign would clear the very text it is about to copy.
    if (this != &other)
    {
        Assign(other.c_str());
    }
    return *this;
}

StdString& StdString::operator=(char c)
{
    assign(1, c);
    return *this;
}

StdString& StdString::Append(const char* text)
{
    if (text != nullptr)
    {
        append(text);
    }
    return *this;
}

StdString& StdString::operator+=(const StdString& other)
{
    // Appending an object to itself works from a copy, so the source stays fixed while this buffer
    // grows: "ab" becomes "abab".
    if (this == &other)
    {
        const StdString copy(other.c_str());
        return Append(copy.c_str());
    }
    return Append(other.c_str());
}

StdString& StdString::operator+=(const char* text)
{
    return Append(text);
}

StdString& StdString::operator+=(char c)
{
    push_back(c);
    return *this;
}

// Clears the text rather than testing it, and always returns true; IsEmpty is the test.
bool StdString::Empty()
{
    clear();
    return true;
}

// Gives a writable buffer of n characters, cutting longer text and padding shorter text with NULs;
// a negative n keeps the current size. The pointer holds only until the text next changes size.
// Call ReleaseBuffer after writing, or the padding stays part of the length.
char* StdString::GetBuffer(int n)
{
    if (n > 0)
    {
        resize(static_cast<size_t>(n), '\0');
    }
    else if (n == 0)
    {
        clear();
    }
    return &(*this)[0];
}

// A negative n takes the length from the first NUL: after GetBuffer(10) and writing "abc" with its
// terminator, ReleaseBuffer(-1) leaves length 3. Otherwise the length becomes exactly n.
void StdString::ReleaseBuffer(int n)
{
    if (n >= 0)
    {
        resize(static_cast<size_t>(n), '\0');
    }
    else
    {
        resize(std::strlen(c_str()));
    }
}

int StdString::Find(const StdString& text) const
{
    const size_t pos = find(text.c_str());
    return pos == npos ? -1 : static_cast<int>(pos);
}

int StdString::Find(char c) const
{
    return Find(c, 0);
}

int StdString::Find(const char* text) const
{
    return Find(text, 0);
}

int StdString::Find(char c, int start) const
{
    if (start < 0)
    {
        start = 0;
    }
    const size_t pos = find(c, static_cast<size_t>(start));
    return pos == npos ? -1 : static_cast<int>(pos);
}

// A start past the end finds nothing and gives -1, while a negative start searches from the
// beginning.
int StdString::Find(const char* text, int start) const
{
    if (text == nullptr)
    {
        return -1;
    }
    if (start < 0)
    {
        start = 0;
    }
    const size_t pos = find(text, static_cast<size_t>(start));
    return pos == npos ? -1 : static_cast<int>(pos);
}

int StdString::ReverseFind(char c) const
{
    const size_t pos = rfind(c);
    return pos == npos ? -1 : static_cast<int>(pos);
}

// Here start is the last position at which a match may begin: in "abcabc", looking for "abc" from
// 2 gives 0 and from 3 gives 3.
int StdString::ReverseFind(const char* text, int start) const
{
    if (text == nullptr || start < 0)
    {
        return -1;
    }
    const size_t pos = rfind(text, static_cast<size_t>(start));
    return pos == npos ? -1 : static_cast<int>(pos);
}

StdString StdString::Left(int n) const
{
    const int count = std::clamp(n, 0, Length());
    return StdString(substr(0, static_cast<size_t>(count)));
}

StdString StdString::Right(int n) const
{
    // A negative n gives an empty text, and an n beyond the length gives the whole text.
    const int count = std::clamp(n, 0, Length());
    return StdString(substr(static_cast<size_t>(Length() - count)));
}

StdString StdString::Mid(int start, int count) const
{
    start = std::max(start, 0);
    count = std::max(count, 0);
    if (start >= Length())
    {
        return StdString();
    }
    // Limiting count to what remains, instead of testing start + count, cannot overflow for a huge
    // count: "hello" with start 3 and count 10 gives "lo".
    count = std::min(count, Length() - start);
    return StdString(substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

StdString StdString::Mid(int start) const
{
    start = std::max(start, 0);
    // The inner minimum keeps the count at 0 when start lies past the end.
    return Mid(start, Length() - std::min(start, Length()));
}

StdString& StdString::Upper()
{
    for (char& c : *this)
    {
        // The cast matters because toupper is defined only for unsigned char values and EOF, and a
        // plain char above 127 may be negative.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return *this;
}

StdString& StdString::Lower()
{
    for (char& c : *this)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return *this;
}

StdString& StdString::Trim()
{
    TrimLeft();
    return TrimRight();
}

StdString& StdString::TrimLeft()
{
    return TrimLeft(kBlanks);
}

StdString& StdString::TrimLeft(const char* set)
{
    if (set != nullptr)
    {
        // When the whole text consists of characters in set, the search returns npos; the minimum
        // turns that into size(), and everything is erased.
        erase(0, std::min(size(), find_first_not_of(set)));
    }
    return *this;
}

StdString& StdString::TrimLeft(char c)
{
    erase(0, std::min(size(), find_first_not_of(c)));
    return *this;
}

StdString& StdString::TrimRight()
{
    return TrimRight(kBlanks);
}

StdString& StdString::TrimRight(const char* set)
{
    if (set != nullptr)
    {
        const size_t last = find_last_not_of(set);
        // No character worth keeping means erasing from 0; otherwise the erase begins just behind
        // the last one kept.
        erase(last == npos ? 0 : last + 1);
    }
    return *this;
}

StdString& StdString::TrimRight(char c)
{
    const size_t last = find_last_not_of(c);
    erase(last == npos ? 0 : last + 1);
    return *this;
}

StdString& StdString::TrimAndLower()
{
    Trim();
    return Lower();
}

StdString& StdString::Reverse()
{
    std::reverse(begin(), end());
    return *this;
}

StdString& StdString::RemoveChar(char c)
{
    erase(std::remove(begin(), end(), c), end());
    return *this;
}

int StdString::Replace(char from, char to)
{
    int count = 0;
    for (char& c : *this)
    {
        if (c == from)
        {
            c = to;
            ++count;
        }
    }
    return count;
}

int StdString::Replace(const char* needle, const char* replacement)
{
    // An empty needle would match at every position and the loop below would never end, so it
    // counts as no match.
    if (needle == nullptr || *needle == '\0')
    {
        return 0;
    }
    const size_t needleLength = std::strlen(needle);
    const std::string with = (replacement != nullptr) ? replacement : "";
    int count = 0;
    size_t pos = find(needle, 0, needleLength);
    while (pos != npos)
    {
        replace(pos, needleLength, with);
        ++count;
        // The search resumes behind the inserted text, so a replacement containing the needle is
        // not replaced again: "a" to "aa" turns "aba" into "aabaa" and returns 2.
        pos = find(needle, pos + with.size(), needleLength);
    }
    return count;
}

int StdString::Insert(int pos, char c)
{
    // A negative position inserts at the front and one past the end appends, since std::string
    // throws for a position beyond its size.
    const size_t at = (pos < 0) ? 0 : std::min(static_cast<size_t>(pos), size());
    insert(at, 1, c);
    return Length();
}

int StdString::Insert(int pos, const char* text)
{
    if (text != nullptr)
    {
        const size_t at = (pos < 0) ? 0 : std::min(static_cast<size_t>(pos), size());
        insert(at, text);
    }
    return Length();
}

int StdString::Delete(int pos, int count)
{
    // A position outside the text deletes nothing; a count reaching past the end removes just the
    // remainder.
    if (pos >= 0 && pos < Length() && count > 0)
    {
        erase(static_cast<size_t>(pos), static_cast<size_t>(count));
    }
    return Length();
}

int StdString::Compare(const char* text) const
{
    return std::strcmp(c_str(), text != nullptr ? text : "");
}

int StdString::CompareNoCase(const char* text) const
{
    // Lower-casing edits in place, so both sides are copied and the operands stay unchanged.
    StdString left(c_str());
    StdString right(text);
    return std::strcmp(left.Lower().c_str(), right.Lower().c_str());
}

int StdString::ToInt()
{
    TrimAndLower();
    // An x anywhere selects hexadecimal, not just a prefix: "0X1F" gives 31, and "12x" gives 18
    // because 12 is read in base 16.
    if (find('x') != npos)
    {
        return ReadHex32(c_str());
    }
    return ReadDecimal32(c_str());
}

// The range is that of ToInt, 32 bits, even where long is wider.
long StdString::ToLong()
{
    return ToInt();
}

double StdString::ToDouble() const
{
    return std::strtod(c_str(), nullptr);
}

float StdString::ToFloat() const
{
    return static_cast<float>(ToDouble());
}

// Anything outside these four words is false, including "2" and an empty text; case and
// surrounding blanks do not matter.
bool StdString::ToBool()
{
    TrimAndLower();
    return *this == "true" || *this == "yes" || *this == "on" || *this == "1";
}

StdString& StdString::FromInt(int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return Assign(buffer);
}

// The format must consume exactly one double. An empty one means "%f", so 1.5 becomes "1.500000";
// a failed or empty result clears the text.
StdString& StdString::FromDouble(double value, const StdString& format)
{
    char buffer[64];
    const char* fmt = format.IsEmpty() ? "%f" : format.c_str();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int produced = std::snprintf(buffer, sizeof buffer, fmt, value);
#pragma GCC diagnostic pop
    if (produced <= 0)
    {
        clear();
        return *this;
    }
    return Assign(buffer);
}

namespace
{
// Formats into text; grows past the first guess so that long output is never cut.
void FormatInto(std::string& text, const char* format, va_list args)
{
    if (format == nullptr)
    {
        text.clear();
        return;
    }
    // Printing into a buffer of its own lets an argument point at the text being replaced, as when
    // an object formats its own c_str().
    std::vector<char> buffer(std::strlen(format) + 1024);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs this copy, taken beforehand.
    va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int produced = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    // The returned length excludes the terminator, so a length equal to the buffer size already
    // means a cut character; hence also the + 1 below.
    if (produced >= 0 && static_cast<size_t>(produced) >= buffer.size())
    {
        buffer.resize(static_cast<size_t>(produced) + 1);
        produced = std::vsnprintf(buffer.data(), buffer.size(), format, again);
    }
#pragma GCC diagnostic pop
    va_end(again);
    if (produced <= 0)
    {
        text.clear();
        return;
    }
    // As with a C buffer, the text ends at the first NUL produced.
    text.assign(buffer.data());
}
}  // namespace

StdString& StdString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatInto(*this, format, args);
    va_end(args);
    return *this;
}

// Does the same work as the variadic Format but carries no format attribute, which lets the
// template pass on formats known only at run time.
StdString& StdString::FormatUnchecked(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatInto(*this, format, args);
    va_end(args);
    return *this;
}

// Returns the length read; 0 stands for an empty file as well as for one that could not be opened,
// and the old text is gone either way.
int StdString::ReadFile(const StdString& path)
{
    clear();
    if (path.IsEmpty())
    {
        return 0;
    }
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (!in.is_open())
    {
        return 0;
    }
    // Read to the end: files under /proc and /sys report a size of 0.
    char chunk[4096];
    // The last, short read fails yet still delivers bytes, which gcount reveals: 5000 bytes arrive
    // as 4096 and then 904, and the next read ends the loop with 0.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    {
        append(chunk, static_cast<size_t>(in.gcount()));
    }
    return Length();
}

int StdString::WriteFile(const StdString& path) const
{
    if (path.IsEmpty())
    {
        return 0;
    }
    std::ofstream out(path.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open())
    {
        return 0;
    }
    out.write(data(), static_cast<std::streamsize>(size()));
    // Closing writes out what is still buffered, so an error such as a full disk shows up in
    // fail() before success is reported. An empty text returns 0 even when the file was written.
    out.close();
    return out.fail() ? 0 : Length();
}

StdString operator+(const StdString& left, const StdString& right)
{
    // Starting from c_str() drops anything behind the first NUL of the left side, just as += does
    // for the right.
    StdString result(left.c_str());
    return result += right;
}

StdString operator+(const StdString& left, const char* right)
{
    StdString result(left.c_str());
    return result += right;
}

StdString operator+(const char* left, const StdString& right)
{
    StdString result(left);
    return result += right;
}

StdString operator+(const StdString& left, char right)
{
    StdString result(left.c_str());
    return result += right;
}

StdString operator+(char left, const StdString& right)
{
    StdString result(left);
    return result += right;
}
