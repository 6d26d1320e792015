/*
 * Checks an XML document class from text to cursor to file. SetDoc and Load parse a document, and
 * a refused one leaves empty text and a reason in GetError. Elements are then reached through a
 * cursor: FindElem moves it forward on one level, IntoElem and OutOfElem change the level, and
 * attribute access, insertion and removal act where it stands. The cursor tests share a fixture
 * that loads one small tree and enters its root, so they begin inside R with no current element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frameworks/Utilities/XMLDocument.h"
#include "support/TempRoot.h"

namespace
{
struct DocumentCase
{
    const char* what;
    // A std::string rather than a char pointer, because two rows hold a NUL byte and need an
    // explicit length: "<a/>", a newline, the NUL and "<b/>" make 4 + 1 + 1 + 4 = 10 bytes.
    std::string text;
    const char* error;  // empty: well formed
};

TEST(XMLDocument, AcceptsOnlyWellFormedDocumentsWithOneRootAndSaysWhy)
{
    const std::vector<DocumentCase> cases = {
        {"bare root", "<a/>", ""},
        {"declaration, comments and blank lines", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- c -->\n<a>\n<b x=\"1\"/>\n</a>\n<!-- d -->\n", ""},
        {"byte order mark", "\xEF\xBB\xBF<a/>", ""},
        {"character references", "<a v=\"&lt;&amp;&#65;\"/>", ""},
        {"DOCTYPE with a system identifier",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"http://127.0.0.1/a.dtd\">\n<a/>", ""},
        {"DOCTYPE with an internal subset", "<!DOCTYPE a [<!ENTITY x \"y\">]><a/>", ""},
        {"empty", "", "is empty"},
        {"blanks only", " \n\t", "has no root element"},
        {"unclosed root", "<a>", "is not well formed: Start-end tags mismatch at line 1, column 3"},
        {"unclosed child", "<a>\n  <b></a>", "is not well formed: Start-end tags mismatch at line 2, column 8"},
        {"mismatched end tag", "<a></b>", "is not well formed: Start-end tags mismatch at line 1, column 6"},
        {"cut inside a tag", "<a><b x=\"1", "is not well formed: Error parsing element attribute at line 1, column 10"},
        {"two top-level elements", "<a/><b/>", "has more than one root element"},
        {"text before the root", "text<a/>", "has text outside its root element"},
        {"text after the root", "<a/>text", "has text outside its root element"},
        {"declaration after the root", "<a/><?xml version=\"1.0\"?>",
         "has an XML declaration that is not at its start"},
        {"DOCTYPE after the root", "<a/><!DOCTYPE a>",
         "has a DOCTYPE that does not stand once before its root element"},
        {"two DOCTYPEs", "<!DOCTYPE a><!DOCTYPE a><a/>",
         "has a DOCTYPE that does not stand once before its root element"},
        {"NUL byte ends the parse early", std::string("<a/>\n\0<b/>", 10), "has a NUL byte at line 2, column 1"},
        {"NUL byte inside the root", std::string("<a>\0</a>", 8), "has a NUL byte at line 1, column 4"},
        {"attribute without quotes", "<a x=1/>",
         "is not well formed: Error parsing element attribute at line 1, column 6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The first character of error decides whether the row expects success, so error must not
        // be null.
        const bool wellFormed = *c.error == '\0';
        XMLDocument document;
        EXPECT_EQ(wellFormed, document.SetDoc(c.text));
        EXPECT_EQ(wellFormed, document.IsWellFormed());
        EXPECT_EQ(std::string(c.error), std::string(document.GetError()));
        if (!wellFormed)
        {
            // A refused text leaves no partial tree, even where a complete first element was
            // already parsed, as in "<a/><b/>".
            EXPECT_EQ("", document.GetDoc());
            EXPECT_FALSE(document.FindElem());
        }
    }
}

// A DOCTYPE is no way in: its entities are never resolved and nothing it names is read.
TEST(XMLDocument, ADoctypeReadsNothingFromOutside)
{
    XMLDocument document;
    ASSERT_TRUE(document.SetDoc("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/hostname\"><!ENTITY y \"z\">]>"
                                "<a v=\"&y;\">&x;</a>"));
    ASSERT_TRUE(document.FindElem("a"));
    // Even y, whose value stands inside the document, is not replaced by z.
    EXPECT_EQ("&y;", document.GetAttrib("v"));
    // The reference is kept as the plain characters "&x;", so printing escapes its ampersand. Had
    // the entity been resolved, this text would be gone.
    EXPECT_NE(std::string::npos, document.GetDoc().find("&amp;x;")) << document.GetDoc();
}

TEST(XMLDocument, EveryTruncationOfADocumentIsRefused)
{
    // No newline follows "</R>", so the last character is the bracket that closes the root, and
    // every shorter prefix lacks it. With a trailing newline the longest prefix would be a
    // complete document and the loop would fail.
    const std::string text = "<?xml version=\"1.0\"?>\n<R>\n<S>\n<I name=\"a\" value=\"1\" />\n</S>\n</R>";
    for (size_t length = 0; length < text.size(); ++length)
    {
        XMLDocument document;
        EXPECT_FALSE(document.SetDoc(text.substr(0, length))) << "cut at " << length;
    }
    XMLDocument document;
    EXPECT_TRUE(document.SetDoc(text));
}

TEST(XMLDocument, FailedLoadEmptiesTheDocument)
{
    XMLDocument document;
    ASSERT_TRUE(document.SetDoc("<a><b/></a>"));
    EXPECT_FALSE(document.SetDoc("<a><b/>"));
    EXPECT_FALSE(document.IsWellFormed());
    EXPECT_EQ("", document.GetDoc());
    EXPECT_FALSE(document.Save("/tmp/never-written"));

    ASSERT_TRUE(document.SetDoc("<a/>"));
    EXPECT_FALSE(document.Load("/nonexistent/folder/file.xml"));
    EXPECT_FALSE(document.IsWellFormed());
    EXPECT_EQ("cannot be read: No such file or directory", document.GetError());
    // On Linux a directory can be opened for reading and fails at the read itself, so this covers
    // a later failure than the missing file above.
    EXPECT_FALSE(document.Load("/"));
    EXPECT_EQ("cannot be read: Is a directory", document.GetError());
}

TEST(XMLDocument, NewDocumentIsEmptyUntilItGetsItsRoot)
{
    XMLDocument document;
    EXPECT_FALSE(document.IsWellFormed());
    EXPECT_EQ("", document.GetDoc());
    // AddElem also makes the new element current, which is why IntoElem works below without a
    // FindElem.
    EXPECT_TRUE(document.AddElem("ROOT"));
    EXPECT_TRUE(document.IsWellFormed());
    // A second top-level element would make the document unreadable.
    EXPECT_FALSE(document.AddElem("OTHER"));
    EXPECT_TRUE(document.IntoElem());
    EXPECT_TRUE(document.AddElem("CHILD"));
    EXPECT_TRUE(document.SetAttrib("k", "v"));
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<ROOT>\n<CHILD k=\"v\" />\n</ROOT>\n", document.GetDoc());
}

// Starts its tests inside R, before the first A. GoogleTest skips the test body when an ASSERT in
// SetUp fails, so no test runs on a half-prepared cursor.
class XMLCursor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_document.SetDoc("<R>\n"
                                      "  <A n=\"1\"/>\n"
                                      "  <!-- between -->\n"
                                      "  <B n=\"2\"/>\n"
                                      "  <A n=\"3\"><C n=\"4\"/></A>\n"
                                      "</R>\n"));
        ASSERT_TRUE(m_document.FindElem("R"));
        ASSERT_TRUE(m_document.IntoElem());
    }

    // The n attributes of the current level, in order.
    std::string Level()
    {
        // The rewind makes the result independent of where the cursor was, but the walk leaves it
        // on the last element, so a caller that needs its old position must find it again. An
        // element without n adds just its name and a blank.
        std::string names;
        m_document.ResetMainPos();
        while (m_document.FindElem())
        {
            names += m_document.GetTagName() + m_document.GetAttrib("n") + " ";
        }
        return names;
    }

    XMLDocument m_document;
};

TEST_F(XMLCursor, FindContinuesAfterTheCurrentElement)
{
    ASSERT_TRUE(m_document.FindElem("A"));
    EXPECT_EQ("1", m_document.GetAttrib("n"));
    ASSERT_TRUE(m_document.FindElem("A"));
    EXPECT_EQ("3", m_document.GetAttrib("n"));
    // No further A: the cursor stays on the last one found.
    EXPECT_FALSE(m_document.FindElem("A"));
    EXPECT_EQ("3", m_document.GetAttrib("n"));
    // B lies before the current element.
    EXPECT_FALSE(m_document.FindElem("B"));
    m_document.ResetMainPos();
    EXPECT_EQ("", m_document.GetTagName());
    EXPECT_TRUE(m_document.FindElem("B"));
    EXPECT_EQ("2", m_document.GetAttrib("n"));
    // Names are case-sensitive; the empty name matches any element.
    m_document.ResetMainPos();
    EXPECT_FALSE(m_document.FindElem("a"));
    EXPECT_TRUE(m_document.FindElem());
    EXPECT_EQ("A", m_document.GetTagName());
}

TEST_F(XMLCursor, IntoAndOutOfElements)
{
    EXPECT_FALSE(m_document.IntoElem()) << "no current element";
    ASSERT_TRUE(m_document.FindElem("A"));
    ASSERT_TRUE(m_document.FindElem("A"));
    ASSERT_TRUE(m_document.IntoElem());
    EXPECT_EQ("", m_document.GetTagName());
    EXPECT_EQ("", m_document.GetAttrib("n"));
    ASSERT_TRUE(m_document.FindElem("C"));
    EXPECT_EQ("4", m_document.GetAttrib("n"));
    // Leaving makes the element left current again, so a search goes on after it.
    ASSERT_TRUE(m_document.OutOfElem());
    EXPECT_EQ("3", m_document.GetAttrib("n"));
    ASSERT_TRUE(m_document.OutOfElem());
    EXPECT_EQ("R", m_document.GetTagName());
    EXPECT_FALSE(m_document.OutOfElem()) << "already at the top";
    EXPECT_FALSE(m_document.FindElem("R"));
    // ResetPos goes back to before the root, whatever the level, whereas ResetMainPos stays on the
    // current level.
    m_document.ResetPos();
    EXPECT_TRUE(m_document.FindElem("R"));
}

TEST_F(XMLCursor, AttributesAreReadAndSet)
{
    ASSERT_TRUE(m_document.FindElem("B"));
    EXPECT_EQ("", m_document.GetAttrib("missing"));
    EXPECT_TRUE(m_document.SetAttrib("n", "20"));
    EXPECT_TRUE(m_document.SetAttrib("extra", "a&<>\"' b"));
    // None of these three is an XML name: one is empty, one holds a blank and one starts with a
    // digit.
    EXPECT_FALSE(m_document.SetAttrib("", "x"));
    EXPECT_FALSE(m_document.SetAttrib("bad name", "x"));
    EXPECT_FALSE(m_document.SetAttrib("1x", "x"));

    // The text form reads back to the same values.
    XMLDocument copy;
    ASSERT_TRUE(copy.SetDoc(m_document.GetDoc()));
    ASSERT_TRUE(copy.FindElem("R"));
    ASSERT_TRUE(copy.IntoElem());
    ASSERT_TRUE(copy.FindElem("B"));
    EXPECT_EQ("20", copy.GetAttrib("n"));
    EXPECT_EQ("a&<>\"' b", copy.GetAttrib("extra"));

    m_document.ResetMainPos();
    EXPECT_FALSE(m_document.SetAttrib("n", "x")) << "no current element";
}

TEST_F(XMLCursor, AddPlacesAfterTheCurrentElementOrAtTheEnd)
{
    ASSERT_TRUE(m_document.FindElem("A"));
    ASSERT_TRUE(m_document.AddElem("D"));
    EXPECT_EQ("D", m_document.GetTagName());
    ASSERT_TRUE(m_document.SetAttrib("n", "5"));
    // Without a current element AddElem appends at the end of the level, so E lands last, while D
    // went directly behind the first A.
    m_document.ResetMainPos();
    ASSERT_TRUE(m_document.AddElem("E"));
    EXPECT_EQ("A1 D5 B2 A3 E ", Level());
    EXPECT_FALSE(m_document.AddElem("")) << "not a name";
    EXPECT_FALSE(m_document.AddElem("<x>")) << "not a name";
}

TEST_F(XMLCursor, RemoveMakesThePreviousElementCurrent)
{
    ASSERT_TRUE(m_document.FindElem("B"));
    ASSERT_TRUE(m_document.RemoveElem());
    // The comment between A and B is skipped: the previous element is current.
    EXPECT_EQ("1", m_document.GetAttrib("n"));
    EXPECT_TRUE(m_document.FindElem("A"));
    EXPECT_EQ("3", m_document.GetAttrib("n"));

    m_document.ResetMainPos();
    ASSERT_TRUE(m_document.FindElem("A"));
    ASSERT_TRUE(m_document.RemoveElem());
    EXPECT_EQ("", m_document.GetTagName()) << "the first element has none before it";
    // Nothing is current after that removal, so a second call has no target and leaves the other A
    // alone.
    EXPECT_FALSE(m_document.RemoveElem());
    EXPECT_EQ("A3 ", Level());
}

TEST(XMLDocument, SaveWritesTheTextAndLoadReadsItBack)
{
    TempRoot root;
    XMLDocument document;
    ASSERT_TRUE(document.SetDoc("<R><I name=\"x\" value=\"1\"/></R>"));
    const std::string path = root / "doc.xml";
    ASSERT_TRUE(document.Save(path));
    EXPECT_EQ(document.GetDoc(), TempRoot::ReadText(path));

    XMLDocument loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(document.GetDoc(), loaded.GetDoc());

    EXPECT_FALSE(document.Save(root / "missing/doc.xml"));
    EXPECT_FALSE(document.Save(""));

    // A document that is not well formed never replaces a good file.
    XMLDocument empty;
    EXPECT_FALSE(empty.Save(path));
    EXPECT_EQ(document.GetDoc(), TempRoot::ReadText(path));
}
}  // namespace
