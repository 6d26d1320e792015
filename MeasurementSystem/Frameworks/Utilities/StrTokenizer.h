/*
 * Keeps the tokens together with their delimiter, so that Join can put it back between them. The
 * getters check the index first, and a bad one yields an empty text or 0.
 */
#ifndef FRAMEWORKS_UTILITIES_STRTOKENIZER_H
#define FRAMEWORKS_UTILITIES_STRTOKENIZER_H

#include <cstdint>
#include <vector>

#include "Frameworks/Utilities/StdString.h"

// Splits a text at a delimiter into tokens (blanks kept) and joins ranges of them again.
class StrTokenizer
{
public:
    StrTokenizer() = default;
    StrTokenizer(const StdString& text, const StdString& delimiter);
    StrTokenizer(const StdString& text, char delimiter);
    virtual ~StrTokenizer() = default;

    // Adjacent delimiters produce empty tokens: "a,,b" split at "," gives three.
    void Tokenize(const StdString& text, const StdString& delimiter);

    int GetCount() const { return static_cast<int>(m_tokens.size()); }
    bool IsEmpty() const { return m_tokens.empty(); }

    StdString GetToken(int i) const;
    void GetToken(int i, StdString& out) const;
    void GetTokenAsInt(int i, int32_t& out) const;
    void GetTokenAsShort(int i, int16_t& out) const;
    void GetTokenAsDouble(int i, double& out) const;

    // Both ends are inclusive, and a last beyond the end is cut to the final token.
    StdString Join(int first, int last) const;

private:
    bool IsValid(int i) const { return i >= 0 && i < GetCount(); }

    StdString m_delimiter;
    std::vector<StdString> m_tokens;
};

#endif
