#include "Frameworks/Utilities/StrTokenizer.h"

StrTokenizer::StrTokenizer(const StdString& text, const StdString& delimiter)
{
    Tokenize(text, delimiter);
}

StrTokenizer::StrTokenizer(const StdString& text, char delimiter)
{
    Tokenize(text, StdString(delimiter));
}

void StrTokenizer::Tokenize(const StdString& text, const StdString& delimiter)
{
    // Assignment keeps the text up to its first NUL, so a delimiter of NULs is an empty one: decide on
    // what will be stored, or the search below would never advance.
    StdString effective;
    effective = delimiter;
    if (text.IsEmpty() || effective.IsEmpty())
    {
        // No delimiter: the whole text is one more token; no text: nothing changes.
        if (!text.IsEmpty())
        {
            m_tokens.push_back(text);
        }
        return;
    }
    m_delimiter = effective;
    m_tokens.clear();
    size_t start = 0;
    size_t pos = text.find(m_delimiter, start);
    while (pos != std::string::npos)
    {
        m_tokens.emplace_back(text.substr(start, pos - start));
        start = pos + m_delimiter.size();
        pos = text.find(m_delimiter, start);
    }
    m_tokens.emplace_back(text.substr(start));
}

StdString StrTokenizer::GetToken(int i) const
{
    return IsValid(i) ? m_tokens[static_cast<size_t>(i)] : StdString();
}

void StrTokenizer::GetToken(int i, StdString& out) const
{
    out = GetToken(i);
}

void StrTokenizer::GetTokenAsInt(int i, int32_t& out) const
{
    out = IsValid(i) ? GetToken(i).ToInt() : 0;
}

void StrTokenizer::GetTokenAsShort(int i, int16_t& out) const
{
    out = IsValid(i) ? static_cast<int16_t>(GetToken(i).ToInt()) : 0;
}

void StrTokenizer::GetTokenAsDouble(int i, double& out) const
{
    out = IsValid(i) ? GetToken(i).ToDouble() : 0.0;
}

StdString StrTokenizer::Join(int first, int last) const
{
    if (first < 0)
    {
        if (!IsValid(last))
        {
            return StdString();
        }
        first = 0;
    }
    if (first >= GetCount())
    {
        return StdString();
    }
    if (last >= GetCount())
    {
        last = GetCount() - 1;
    }
    if (first > last)
    {
        return StdString();
    }
    StdString joined;
    for (int i = first; i <= last; ++i)
    {
        joined += m_tokens[static_cast<size_t>(i)];
        joined += m_delimiter;
    }
    joined.erase(joined.size() - m_delimiter.size());
    return joined;
}
