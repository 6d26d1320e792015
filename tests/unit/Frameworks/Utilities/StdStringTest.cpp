/*
 * Pins down the string class: conversions to and from numbers, formatting, editing, searching,
 * copying, raw buffer access and file transfer. Most tests build a short text, call one operation
 * and compare both its result and the text left in the object, because several operations change
 * the object they are called on. Odd arguments such as negative positions, null pointers and
 * oversized counts are covered next to the ordinary ones.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "Frameworks/Utilities/StdString.h"
#include "support/TempRoot.h"

namespace
{
struct IntCase
{
    const char* text;
    int expected;
    const char* left;  // the object after the conversion
};

TEST(StdStringConversion, ToIntTrimsLowersAndReadsDecimalOrHex)
{
    // An x in the text selects base 16 even when it is no prefix: "1fx" gives 31, while "12abc"
    // has no x and stops at 12. Hex values fill 32 unsigned bits before becoming signed, so
    // 0xffffffff is -1, and the larger 0x123456789 saturates to the same bits.
    const IntCase cases[] = {
        {" 42\r\n", 42, "42"},
        {"0x1F", 31, "0x1f"},
        {"1fx", 31, "1fx"},
        {"x", 0, "x"},
        {"12abc", 12, "12abc"},
        {"abc", 0, "abc"},
        {"-17", -17, "-17"},
        {"0xffffffff", -1, "0xffffffff"},
        {"0x7fffffff", INT_MAX, "0x7fffffff"},
        // Out of 32-bit range: saturated the same way on the 32-bit board and the 64-bit host.
        {"99999999999", INT_MAX, "99999999999"},
        {"-99999999999", INT_MIN, "-99999999999"},
        {"0x123456789", -1, "0x123456789"},
        {"", 0, ""},
    };
    for (const IntCase& c : cases)
    {
        StdString s(c.text);
        EXPECT_EQ(c.expected, s.ToInt()) << "'" << c.text << "'";
        EXPECT_EQ(std::string(c.left), s) << "'" << c.text << "'";
        // A second object is needed because ToInt has already trimmed and lowered the first one.
        StdString again(c.text);
        // ToLong keeps the 32-bit limits even where long has 64 bits.
        EXPECT_EQ(static_cast<long>(c.expected), again.ToLong()) << "'" << c.text << "'";
    }
}

TEST(StdStringConversion, ToBoolAcceptsOnlyTheFourWords)
{
    // Blanks and case are ignored, but the whole word must match: "2" is false although it is not
    // zero, and so is "y".
    const std::pair<const char*, bool> cases[] = {
        {" Yes ", true}, {"ON", true}, {"1", true}, {"true", true},  {"TRUE\n", true},
        {"2", false},    {"y", false}, {"enabled", false}, {"", false}, {"no", false},
    };
    for (const auto& [text, expected] : cases)
    {
        StdString s(text);
        EXPECT_EQ(expected, s.ToBool()) << "'" << text << "'";
    }
}

TEST(StdStringConversion, ToDoubleLeavesTheTextAlone)
{
    // Reading stops at the first character that cannot belong to the number. The capital V shows
    // that, unlike ToInt, this conversion does not lower the text.
    StdString s("3.5 mV");
    EXPECT_DOUBLE_EQ(3.5, s.ToDouble());
    EXPECT_EQ("3.5 mV", s);
    EXPECT_DOUBLE_EQ(0.0, StdString("mV").ToDouble());
    EXPECT_FLOAT_EQ(-2.25f, StdString("  -2.25").ToFloat());
}

TEST(StdStringConversion, FromIntAndFromDouble)
{
    StdString s;
    EXPECT_EQ("-7", s.FromInt(-7));
    // An empty format falls back to six decimals.
    EXPECT_EQ("0.500000", s.FromDouble(0.5, ""));
    // Width 5 pads the three characters of "1.2" with two blanks.
    EXPECT_EQ("  1.2", s.FromDouble(1.234, "%5.1f"));
    // The text is cut at 63 characters, like the fixed buffer it is formatted into.
    EXPECT_EQ(63, s.FromDouble(1e80, "%f").Length());
}

TEST(StdStringFormat, PrintfSemantics)
{
    StdString s("old text");
    EXPECT_EQ("a=  5 b=-3.50 c=xyz d=ff", s.Format("a=%3d b=%.2f c=%s d=%x", 5, -3.5, "xyz", 255u));
    EXPECT_EQ("", s.Format("%s", ""));  // nothing produced empties the string
    StdString format("%d-%d");
    EXPECT_EQ("1-2", s.Format(format, 1, 2));
}

TEST(StdStringFormat, LongOutputIsNeverCutOrOverrun)
{
    // With the two brackets the result has 5002 characters, so the output must be sized from what
    // the format produces.
    const std::string long_text(5000, 'q');
    StdString s;
    s.Format("<%s>", long_text.c_str());
    EXPECT_EQ("<" + long_text + ">", s);
}

TEST(StdStringEditing, TrimCaseReverseAndRemove)
{
    StdString s(" \t Ab c\r\n");
    EXPECT_EQ("Ab c", s.Trim());
    EXPECT_EQ("ab c", StdString(" AB C ").TrimAndLower());
    EXPECT_EQ("--x", StdString("--x--").TrimRight('-'));
    EXPECT_EQ("x--", StdString("--x--").TrimLeft('-'));
    // The argument is a set of characters, not a word: "ba" is trimmed from the right although the
    // set is written "ab".
    EXPECT_EQ("x", StdString("abxba").TrimLeft("ab").TrimRight("ab"));
    EXPECT_EQ("", StdString(" \r\n").Trim());
    EXPECT_EQ("CBA", StdString("abc").Upper().Reverse());
    EXPECT_EQ("bnn", StdString("banana").RemoveChar('a'));
}

TEST(StdStringEditing, ReplaceNeverRescansTheReplacement)
{
    StdString s("aaaa");
    // The pairs at 0 and 2 are replaced, giving "aa". Scanning the result again would shrink it to
    // "a".
    EXPECT_EQ(2, s.Replace("aa", "a"));
    EXPECT_EQ("aa", s);
    // Here each replacement contains the searched text, so a rescan would not end.
    EXPECT_EQ(2, s.Replace("a", "aa"));
    EXPECT_EQ("aaaa", s);
    // An empty search text matches nothing, and a null replacement below deletes the matches.
    EXPECT_EQ(0, s.Replace("", "b"));
    EXPECT_EQ(4, s.Replace("a", nullptr));
    EXPECT_EQ("", s);
    StdString t("a.b.c");
    EXPECT_EQ(2, t.Replace('.', '/'));
    EXPECT_EQ("a/b/c", t);
}

TEST(StdStringEditing, InsertAndDelete)
{
    StdString s("ace");
    // Insert and Delete return the new length. A position past the end appends, so 99 puts "fg"
    // after "abce".
    EXPECT_EQ(4, s.Insert(1, 'b'));
    EXPECT_EQ(6, s.Insert(99, "fg"));
    EXPECT_EQ("abcefg", s);
    EXPECT_EQ(7, s.Insert(3, "d"));
    EXPECT_EQ("abcdefg", s);
    // The count is cut to what remains, so only "fg" goes; a start beyond the end removes nothing.
    EXPECT_EQ(5, s.Delete(5, 100));
    EXPECT_EQ(5, s.Delete(9, 1));
    EXPECT_EQ("abcde", s);
}

TEST(StdStringSearch, PositionsOrMinusOne)
{
    const StdString s("abcabc");
    EXPECT_EQ(1, s.Find('b'));
    EXPECT_EQ(4, s.Find('b', 2));
    EXPECT_EQ(3, s.Find("abc", 1));
    EXPECT_EQ(-1, s.Find("zz"));
    EXPECT_EQ(-1, s.Find(static_cast<const char*>(nullptr), 0));
    EXPECT_EQ(4, s.ReverseFind('b'));
    // The position limits where a match may start: "abc" at 3 begins after 2, so the one at 0 is
    // found.
    EXPECT_EQ(0, s.ReverseFind("abc", 2));
    EXPECT_EQ(-1, s.ReverseFind(nullptr, 5));
}

TEST(StdStringSearch, SubstringsClampTheirArguments)
{
    const StdString s("abc");
    EXPECT_EQ("", s.Left(-3));
    EXPECT_EQ("", s.Right(-3));
    EXPECT_EQ("abc", s.Left(100));
    EXPECT_EQ("bc", s.Right(2));
    EXPECT_EQ("", s.Mid(5, 2));
    EXPECT_EQ("bc", s.Mid(1, 100));
    // A negative start counts as 0 and the count stays 2, which gives "ab" rather than "a".
    EXPECT_EQ("ab", s.Mid(-1, 2));
    EXPECT_EQ("c", s.Mid(2));
}

TEST(StdStringCopy, TextStopsAtTheFirstNul)
{
    // The explicit length keeps all five bytes in this object; assignment and concatenation take
    // only the "ab" before the NUL.
    StdString withNul(std::string("ab\0cd", 5));
    StdString copy;
    copy = withNul;
    EXPECT_EQ("ab", copy);
    EXPECT_EQ("xab", "x" + withNul);
    copy = copy;  // self-assignment keeps the text
    EXPECT_EQ("ab", copy);
    // Source and target are the same object, so the append must cope with its own text growing.
    copy += copy;
    EXPECT_EQ("abab", copy);
    EXPECT_EQ(0, StdString("ABC").CompareNoCase("abc"));
    EXPECT_LT(StdString("abc").Compare("abd"), 0);
}

TEST(StdStringBuffer, GetAndReleaseBuffer)
{
    StdString s("xyz");
    // The length becomes 10 at once, and stays so until ReleaseBuffer sets the real one.
    char* buffer = s.GetBuffer(10);
    EXPECT_EQ(10, s.Length());
    std::snprintf(buffer, 10, "%s", "hi");
    // -1 measures the text up to its NUL, while a count such as the 1 below cuts it there.
    s.ReleaseBuffer(-1);
    EXPECT_EQ("hi", s);
    // A negative size leaves the text alone, whereas 0 empties it.
    s.GetBuffer(-1);
    EXPECT_EQ("hi", s);
    s.ReleaseBuffer(1);
    EXPECT_EQ("h", s);
    s.GetBuffer(0);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StdStringFiles, WriteThenReadAndFailures)
{
    TempRoot root;
    const StdString path = (root / "/data.txt").c_str();
    // The length is given because of the embedded NUL: 8 bytes up to the first newline and 8 after
    // it.
    const StdString content(std::string("line 1\r\nline\0 2\n", 16));
    EXPECT_EQ(16, content.WriteFile(path));
    StdString read("stale");
    EXPECT_EQ(16, read.ReadFile(path));
    EXPECT_EQ(content, static_cast<const std::string&>(read));

    // A failed read returns 0 and also clears the earlier text, so old content cannot pass for the
    // file's.
    EXPECT_EQ(0, read.ReadFile((root / "/missing").c_str()));
    EXPECT_TRUE(read.IsEmpty());
    EXPECT_EQ(0, content.WriteFile((root / "/no/such/dir/f").c_str()));
    EXPECT_EQ(0, content.WriteFile(""));
}

TEST(StdStringFiles, ReadFileDoesNotTrustTheReportedSize)
{
    // Files under /proc report a size of 0 but have content.
    StdString status;
    EXPECT_GT(status.ReadFile("/proc/self/status"), 0);
    EXPECT_NE(-1, status.Find("Name:"));
}
}  // namespace
