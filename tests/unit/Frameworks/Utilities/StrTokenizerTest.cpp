/*
 * Checks how text is split into tokens at a delimiter, read back by index as text or numbers, and
 * joined again. Splitting adds to the list already held, and the delimiter stored at that time is
 * the one used for joining. Conversions and joins leave the tokens as they were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Frameworks/Utilities/StrTokenizer.h"

namespace
{
// Reads the list through the public index access, so a whole split can be compared at once.
std::vector<std::string> Tokens(const StrTokenizer& t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.GetCount(); ++i)
    {
        out.push_back(t.GetToken(i));
    }
    return out;
}

TEST(StrTokenizer, SplitsAtTheWholeDelimiterKeepingEmptyTokens)
{
    struct Case
    {
        const char* text;
        const char* delimiter;
        std::vector<std::string> tokens;
    };
    // Each delimiter separates two tokens, so "~" alone gives two empty ones. "~~" is matched as a
    // unit, and blanks around a token are kept.
    const Case cases[] = {
        {"a~b~~c", "~", {"a", "b", "", "c"}},
        {"a~", "~", {"a", ""}},
        {"~", "~", {"", ""}},
        {"a~~b", "~~", {"a", "b"}},
        {" a ~ b ", "~", {" a ", " b "}},
        {"abc", "~", {"abc"}},
    };
    for (const Case& c : cases)
    {
        StrTokenizer t(c.text, StdString(c.delimiter));
        EXPECT_EQ(c.tokens, Tokens(t)) << c.text;
    }
}

TEST(StrTokenizer, EmptyTextOrDelimiterKeepsTheEarlierList)
{
    StrTokenizer t("a~b", '~');
    t.Tokenize("", "~");
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Tokens(t));
    // With an empty delimiter the whole text is appended as one token.
    t.Tokenize("c~d", "");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c~d"}), Tokens(t));
    EXPECT_EQ("a~b~c~d", t.Join(0, 2));  // the stored delimiter stays "~"
    // A delimiter that starts with NUL is empty once stored: the text is one token, not an endless split.
    t.Tokenize("e\x02f", StdString(std::string("\0\x02", 2)));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c~d", "e\x02f"}), Tokens(t));
    StrTokenizer empty;
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(StrTokenizer, OutOfRangeIndexesGiveEmptyOrZero)
{
    StrTokenizer t(" 12 ~0x10~2.5~70000", '~');
    // The old text shows that an index out of range overwrites the output instead of leaving it.
    StdString out("stale");
    t.GetToken(-1, out);
    EXPECT_EQ("", out);
    EXPECT_EQ("", t.GetToken(t.GetCount()));
    int32_t i = -5;
    t.GetTokenAsInt(0, i);
    EXPECT_EQ(12, i);
    t.GetTokenAsInt(1, i);
    EXPECT_EQ(16, i);
    t.GetTokenAsInt(9, i);
    EXPECT_EQ(0, i);
    int16_t s = -5;
    t.GetTokenAsShort(3, s);
    // The value wraps to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(static_cast<int16_t>(70000), s);
    t.GetTokenAsShort(-1, s);
    EXPECT_EQ(0, s);
    double d = -1;
    t.GetTokenAsDouble(2, d);
    EXPECT_DOUBLE_EQ(2.5, d);
    t.GetTokenAsDouble(4, d);
    EXPECT_DOUBLE_EQ(0.0, d);
    // The tokens themselves are not changed by the conversions.
    EXPECT_EQ(" 12 ", t.GetToken(0));
}

TEST(StrTokenizer, JoinRanges)
{
    const StrTokenizer t("a;b;c;d", ';');
    struct Case
    {
        int first;
        int last;
        const char* joined;
    };
    // A last index past the end is cut to the final token if the first is valid, and a first of -1
    // counts as 0 if the last is valid. With both out of range, or in reverse order, the result is
    // empty.
    const Case cases[] = {
        {0, 3, "a;b;c;d"}, {1, 2, "b;c"}, {2, 2, "c"}, {1, 99, "b;c;d"}, {-1, 1, "a;b"},
        {-1, 4, ""},       {3, 1, ""},    {4, 9, ""},  {7, 7, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.joined, t.Join(c.first, c.last)) << c.first << ".." << c.last;
    }
}
}  // namespace
