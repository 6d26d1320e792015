/*
 * Turns the text of configuration items into checked values. A numeric read gets the text from
 * Require, parses it strictly and passes it to CheckRange; the typed calls then convert the number
 * and write the caller's variable only on success. A missing or refused key is logged and clears
 * m_complete, which nothing sets again, so a caller can read all its keys and ask once at the end.
 * The Get calls and Has only look an item up and leave that state alone.
 */
#include "Frameworks/Configuration/ConfigurationReader.h"

#include <cmath>
#include <cstdlib>

#include "Frameworks/Configuration/ConfigurationRanges.h"
#include "Frameworks/Messaging/MessageController.h"

namespace
{
// Any magnitude above this is outside every range; holding it there keeps the arithmetic exact.
constexpr unsigned long long kLargestWhole = 1000000000000000000ULL;

// Letters give 10 to 15 whatever the base, so the caller must also compare the digit with its own
// base. Any other character gives -1.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// The forms the integer conversion reads whole: an optional sign, then decimal digits or "0x" and
// hexadecimal digits, and nothing else.
bool ParseWhole(const StdString& text, long long& value)
{
    size_t i = 0;
    const size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // A lone "0" stays decimal, and a leading zero doesn't mean octal: "010" is ten. A bare "0x"
    // passes here but fails the next test, as no digits follow.
    if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
    {
        base = 16;
        i += 2;
    }
    if (i == n)
    {
        return false;
    }
    unsigned long long magnitude = 0;
    for (; i < n; ++i)
    {
        const int digit = DigitValue(text[i]);
        if (digit < 0 || digit >= base)
        {
            return false;
        }
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Capping after each digit keeps the next step from wrapping: 10^18 * 16 + 15 is about 1.6
        // * 10^19, below the unsigned limit of about 1.8 * 10^19. The capped value also fits long
        // long with either sign.
        if (magnitude > kLargestWhole)
        {
            magnitude = kLargestWhole;
        }
    }
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

// A finite number written whole, as the floating-point conversion reads it.
bool ParseNumber(const StdString& text, double& value)
{
    // Without this test empty text would pass as 0, because strtod stops at the start, which is
    // then also the end.
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Leftover characters refuse the text, as in "1.5 V". The finite test drops "inf", "nan" and
    // overflowing input such as "1e999".
    return end == text.c_str() + text.size() && std::isfinite(value);
}
}  // namespace

// A null section becomes a null item list, which the lookups treat as having no keys.
ConfigurationReader::ConfigurationReader(const ConfigurationBase* section, const StdString& sectionName,
                                         const StdString& caller, ControllerType controller)
    : ConfigurationReader(section == nullptr ? nullptr : section->GetItems(), sectionName, caller, controller)
{
}

ConfigurationReader::ConfigurationReader(const ItemInfoContainer* items, const StdString& sectionName,
                                         const StdString& caller, ControllerType controller)
    : m_items(items), m_sectionName(sectionName), m_caller(caller), m_controller(controller)
{
}

bool ConfigurationReader::RequireSection()
{
    if (m_items != nullptr)
    {
        return true;
    }
    m_complete = false;
    StdString text = m_caller + " Missing configuration section \"" + m_sectionName + "\"";
    if (!m_file.IsEmpty())
    {
        text += " in \"" + m_file + "\"";
    }
    Log(text);
    return false;
}

bool ConfigurationReader::Has(const StdString& key) const
{
    return m_items != nullptr && m_items->GetItem(key) != nullptr;
}

StdString ConfigurationReader::Place() const
{
    StdString place = m_elementName.IsEmpty() ? "in section \"" + m_sectionName + "\""
                                              : "in " + m_sectionName + " \"" + m_elementName + "\"";
    if (!m_file.IsEmpty())
    {
        place += " of \"" + m_file + "\"";
    }
    return place;
}

void ConfigurationReader::Log(const StdString& text) const
{
    if (m_report == Report::SystemLog)
    {
        MessageController::LogToSystemLog(text, ERROR_LOG_LEVEL, m_controller);
    }
    else
    {
        MessageController::LogMessage(text, ERROR_LOG_LEVEL, m_controller);
    }
}

bool ConfigurationReader::Require(const StdString& key, StdString& text)
{
    const ItemInfoElement* item = m_items == nullptr ? nullptr : m_items->GetItem(key);
    if (item == nullptr)
    {
        m_complete = false;
        Log(m_caller + " Missing configuration item \"" + key + "\" " + Place());
        return false;
    }
    text = item->GetValue();
    return true;
}

// Returns false so that a caller can mark the reader incomplete, log and fail in one return
// statement.
bool ConfigurationReader::Refuse(const StdString& key, const StdString& why)
{
    m_complete = false;
    Log(m_caller + " Invalid configuration item \"" + key + "\" " + Place() + ": " + why);
    return false;
}

bool ConfigurationReader::CheckRange(const StdString& key, const StdString& text, double value)
{
    // A new numeric key needs an entry in the range table before it can be read; without one even
    // a well-formed value is refused.
    const ConfigurationRange* range = FindConfigurationRange(m_sectionName, key);
    if (range == nullptr)
    {
        return Refuse(key, "no range is known for it");
    }
    // Both ends are accepted: for a range of 0 to 100, "100" passes and "100.5" is refused.
    if (value < range->lowest || value > range->highest)
    {
        return Refuse(key, text + " is outside " + RangeText(*range));
    }
    return true;
}

bool ConfigurationReader::ReadWhole(const StdString& key, long long& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    // Blanks around a number are tolerated. The text and path reads don't trim, so there a leading
    // blank counts.
    text.Trim();
    if (!ParseWhole(text, value))
    {
        return Refuse(key, "\"" + text + "\" is not a whole number");
    }
    return CheckRange(key, text, static_cast<double>(value));
}

bool ConfigurationReader::ReadNumber(const StdString& key, double& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    text.Trim();
    if (!ParseNumber(text, value))
    {
        return Refuse(key, "\"" + text + "\" is not a finite number");
    }
    return CheckRange(key, text, value);
}

// Only a missing key fails here; an empty value is accepted and handed over.
bool ConfigurationReader::ReadText(const StdString& key, StdString& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    value = text;
    return true;
}

bool ConfigurationReader::ReadPath(const StdString& key, StdString& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    // Must come before the look at text[0], which needs at least one character.
    if (text.IsEmpty())
    {
        return Refuse(key, "the directory is empty");
    }
    if (text[0] != '/')
    {
        return Refuse(key, "\"" + text + "\" is not an absolute directory");
    }
    value = text;
    return true;
}

bool ConfigurationReader::ReadInt(const StdString& key, int& value)
{
    // ReadWhole fills its output before the range check, so a local takes the number and the
    // caller's value survives a refusal.
    long long whole = 0;
    if (!ReadWhole(key, whole))
    {
        return false;
    }
    // Every range lies within int.
    value = static_cast<int>(whole);
    return true;
}

bool ConfigurationReader::ReadLong(const StdString& key, long& value)
{
    long long whole = 0;
    if (!ReadWhole(key, whole))
    {
        return false;
    }
    value = static_cast<long>(whole);
    return true;
}

bool ConfigurationReader::ReadDouble(const StdString& key, double& value)
{
    double number = 0.0;
    if (!ReadNumber(key, number))
    {
        return false;
    }
    value = number;
    return true;
}

bool ConfigurationReader::ReadFloat(const StdString& key, float& value)
{
    double number = 0.0;
    if (!ReadNumber(key, number))
    {
        return false;
    }
    // The range was checked in double precision; the conversion to float rounds only afterwards.
    value = static_cast<float>(number);
    return true;
}

bool ConfigurationReader::ReadBool(const StdString& key, bool& value)
{
    StdString text;
    if (!Require(key, text))
    {
        return false;
    }
    // Odd text isn't refused: whatever ToBool makes of it becomes the value, and only a missing
    // key fails.
    value = text.ToBool();
    return true;
}

StdString ConfigurationReader::GetText(const StdString& key, const StdString& fallback) const
{
    const ItemInfoElement* item = m_items == nullptr ? nullptr : m_items->GetItem(key);
    // The fallback stands in for a missing key only; an item with an empty value returns that
    // empty text.
    return item == nullptr ? fallback : item->GetValue();
}

bool ConfigurationReader::GetBool(const StdString& key, bool fallback) const
{
    const ItemInfoElement* item = m_items == nullptr ? nullptr : m_items->GetItem(key);
    return item == nullptr ? fallback : item->GetValue().ToBool();
}
