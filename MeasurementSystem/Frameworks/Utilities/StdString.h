#ifndef FRAMEWORKS_UTILITIES_STDSTRING_H
#define FRAMEWORKS_UTILITIES_STDSTRING_H

#include <string>
#include <type_traits>

// The text type of every interface: a byte string with trimming, case conversion, conversions and
// printf-style formatting. Operations that edit in place return the object so calls can be chained.
class StdString : public std::string
{
public:
    StdString() = default;
    StdString(const StdString& other);
    StdString(const char* text);  // NOLINT: implicit on purpose, texts are passed as literals everywhere
    StdString(char c);            // NOLINT
    StdString(const std::string& text);  // NOLINT
    virtual ~StdString() = default;

    StdString& Assign(const char* text);
    StdString& operator=(const char* text) { return Assign(text); }
    StdString& operator=(const StdString& other);
    StdString& operator=(char c);
    StdString& Append(const char* text);
    StdString& operator+=(const StdString& other);
    StdString& operator+=(const char* text);
    StdString& operator+=(char c);

    bool Empty();
    char* GetBuffer(int n);
    void ReleaseBuffer(int n);

    int Find(const StdString& text) const;
    int Find(char c) const;
    int Find(const char* text) const;
    int Find(char c, int start) const;
    int Find(const char* text, int start) const;
    int ReverseFind(char c) const;
    int ReverseFind(const char* text, int start) const;
    int Length() const { return static_cast<int>(size()); }
    bool IsEmpty() const { return empty(); }
    StdString Left(int n) const;
    StdString Right(int n) const;
    StdString Mid(int start, int count) const;
    StdString Mid(int start) const;

    StdString& Upper();
    StdString& Lower();
    StdString& Trim();
    StdString& TrimLeft();
    StdString& TrimLeft(const char* set);
    StdString& TrimLeft(char c);
    StdString& TrimRight();
    StdString& TrimRight(const char* set);
    StdString& TrimRight(char c);
    StdString& TrimAndLower();
    StdString& Reverse();
    StdString& RemoveChar(char c);
    int Replace(char from, char to);
    int Replace(const char* needle, const char* replacement);
    int Insert(int pos, char c);
    int Insert(int pos, const char* text);
    int Delete(int pos, int count);

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;

    // Integer conversions trim and lower-case the object first. A text holding an "x" is read as
    // 32-bit hexadecimal (saturating at 0xffffffff, returned as signed); otherwise as decimal,
    // saturating at the 32-bit limits. Both give the same result on 32- and 64-bit machines.
    int ToInt();
    long ToLong();
    double ToDouble() const;
    float ToFloat() const;
    bool ToBool();
    StdString& FromInt(int value);
    StdString& FromDouble(double value, const StdString& format);

    // printf-style formatting; literal formats are checked by the compiler.
    StdString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A format held in a string cannot be checked at compile time; the arguments are at least held to
    // scalars, so that no object goes through the variable argument list.
    template <typename Text, typename... Args,
              typename = std::enable_if_t<std::is_base_of<std::string, Text>::value>>
    StdString& Format(const Text& format, Args... args)
    {
        static_assert((std::is_scalar<Args>::value && ...), "StdString::Format takes scalars; pass c_str()");
        return FormatUnchecked(format.c_str(), args...);
    }

    int ReadFile(const StdString& path);
    int WriteFile(const StdString& path) const;

private:
    StdString& FormatUnchecked(const char* format, ...);
};

StdString operator+(const StdString& left, const StdString& right);
StdString operator+(const StdString& left, const char* right);
StdString operator+(const char* left, const StdString& right);
StdString operator+(const StdString& left, char right);
StdString operator+(char left, const StdString& right);

#endif
