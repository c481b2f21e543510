#include "platform/text/Escape.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace kl::text;

namespace {

struct EscapeCase {
    const char* input;
    const char* html;
    const char* xmlAttr;
    const char* js;
};

const EscapeCase kCases[] = {
    {"<b>\"O'Brien\" & Co</b>", "&lt;b&gt;&quot;O&#39;Brien&quot; &amp; Co&lt;/b&gt;",
     "&lt;b&gt;&quot;O&apos;Brien&quot; &amp; Co&lt;/b&gt;",
     "\"\\u003Cb\\u003E\\\"O\\'Brien\\\" \\u0026 Co\\u003C/b\\u003E\""},
    {"</script><script>alert(1)</script>", "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;",
     "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;",
     "\"\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)\\u003C/script\\u003E\""},
    {"C:\\Users\\Анна", "C:\\Users\\Анна", "C:\\Users\\Анна", "\"C:\\\\Users\\\\Анна\""},
    {"line1\nline2\ttab", "line1\nline2\ttab", "line1&#10;line2&#9;tab", "\"line1\\nline2\\ttab\""},
    {"", "", "", "\"\""},
};

TEST(EscapeTest, NamesComeOutSafeInEachContext)
{
    for (const EscapeCase& c : kCases) {
        const QString in = QString::fromUtf8(c.input);
        SCOPED_TRACE(c.input);
        EXPECT_EQ(escapeHtml(in), QString::fromUtf8(c.html));
        EXPECT_EQ(escapeXmlAttr(in), QString::fromUtf8(c.xmlAttr));
        EXPECT_EQ(jsStringLiteral(in), QString::fromUtf8(c.js));
    }
}

TEST(EscapeTest, EscapedTextReadsBackAsTheOriginal)
{
    for (const EscapeCase& c : kCases) {
        const QString in = QString::fromUtf8(c.input);
        SCOPED_TRACE(c.input);
        // An HTML reader shows exactly the text, no element comes out of it.
        if (!in.contains(QLatin1Char('\n')) && !in.contains(QLatin1Char('\t'))) {
            EXPECT_EQ(QTextDocumentFragment::fromHtml(escapeHtml(in)).toPlainText(), in);
        }
        // An XML reader gets the attribute value back, in either quote.
        for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
            QXmlStreamReader xml(QStringLiteral("<a v=") + quote + escapeXmlAttr(in) + quote + QStringLiteral("/>"));
            ASSERT_TRUE(xml.readNextStartElement()) << xml.errorString().toStdString();
            EXPECT_EQ(xml.attributes().value(QStringLiteral("v")).toString(), in);
        }
        // The literal never contains what could end a script element or the string.
        const QString js = jsStringLiteral(in);
        EXPECT_FALSE(js.contains(QLatin1Char('<')));
        EXPECT_FALSE(js.mid(1, js.size() - 2).contains(QRegularExpression(QStringLiteral("(^|[^\\\\])\""))));
    }
}

TEST(EscapeTest, ControlCharactersAreNeverWrittenRaw)
{
    const QString in = QStringLiteral("a") + QChar(0x01) + QChar(0x2028) + QStringLiteral("b");
    EXPECT_EQ(escapeXmlAttr(in), QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"));
    EXPECT_EQ(jsStringLiteral(in), QStringLiteral("\"a\\u0001\\u2028b\""));
}

TEST(EscapeTest, CharactersXmlForbidsAreDroppedAndTheRestReadsBack)
{
    const QString astral = QString::fromUcs4(U"\U0001F600");
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("a") + QChar(0xFFFE) + QStringLiteral("b"), QStringLiteral("ab")},
        {QStringLiteral("a") + QChar(0xFFFF), QStringLiteral("a")},
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("ab")}, // high alone
        {QChar(0xDC00) + QStringLiteral("b"), QStringLiteral("b")},                       // low alone
        {QStringLiteral("x") + QChar(0xD800), QStringLiteral("x")},                       // high at the end
        {astral + QStringLiteral("&"), astral + QStringLiteral("&amp;")},                 // a real pair stays
        {QStringLiteral("\u0000\u0008"), QString()},
    };
    for (const Case& c : cases) {
        const QString escaped = escapeXmlAttr(c.in);
        EXPECT_EQ(escaped, c.out);
        QXmlStreamReader xml(QStringLiteral("<a v=\"") + escaped + QStringLiteral("\"/>"));
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
}

} // namespace
