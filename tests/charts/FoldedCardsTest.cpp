// Folded cards of a large chart page: the writer's folded page, unfolded,
// is the plain page; copies read back from the browser get their folds back.
#include "ChartFixture.h"

#include "charts/engine/CardSupport.h"
#include "platform/core/Error.h"

#include <QFile>
#include <QRegularExpression>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// The writer keeps a card's inner lines apart with LF, the page's lines with
// CR LF: compared without the difference, and without the one line break the
// unfolded content takes from before its end tag.
QString normalised(QString page)
{
    page.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    page.replace(QStringLiteral("\n</g>"), QStringLiteral("</g>"));
    return page;
}

} // namespace

class FoldedCardsTest : public FamilyChartTest {
public:
    QString writePage(int kind, int templId, int foldFrom, const QString& folder)
    {
        chart.reset();
        ctx.templ = TemplateRow::load(master, templId);
        ctx.foldCardsFrom = foldFrom;
        tab.Folder = tempDir->file(folder);
        build(ids.value(QStringLiteral("R")), kind);
        chart->RenderPedigree(templId);
        QFile f(chart->PagePath);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << chart->PagePath.toStdString();
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(FoldedCardsTest, FoldedPageUnfoldsToThePlainPage)
{
    // Data that the fold's own escaping must carry through: a quote of the
    // attribute's kind, an ampersand and markup characters.
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ?, SURN = ?, GIVN = ? WHERE PERS_ID = ?"),
         {{{}, QStringLiteral("O'Neil & <Sons>")}, {{}, QStringLiteral("O'Neil & <Sons>")}, {{}, QStringLiteral("Ann's")},
          {{}, ids.value(QStringLiteral("B"))}});
    struct Case {
        int kind, templ;
    };
    for (const Case c : {Case{3, 76}, Case{0, 78}, Case{1, 76}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", template " << c.templ);
        ctx.random.seed(7);
        const QString plain = writePage(c.kind, c.templ, kFoldCardsFrom, QStringLiteral("plain%1").arg(c.kind));
        ctx.random.seed(7);
        const QString folded = writePage(c.kind, c.templ, 1, QStringLiteral("folded%1").arg(c.kind));
        const int cards = static_cast<int>(chart->tables().dxPers.size());
        ASSERT_GT(cards, 1);
        EXPECT_FALSE(plain.contains(QStringLiteral("data-card")));
        EXPECT_EQ(static_cast<int>(folded.count(QStringLiteral(" data-card='"))), cards);
        // A folded group keeps its card's shape; names wait in the attribute.
        QString outside = folded;
        outside.remove(QRegularExpression(QStringLiteral(" data-card='[^']*'")));
        EXPECT_FALSE(outside.contains(QStringLiteral("<tspan")));
        EXPECT_EQ(static_cast<int>(outside.count(QStringLiteral("class=\"g_node\""))), cards);
        EXPECT_EQ(chart->FoldedCards.size(), cards);
        EXPECT_TRUE(chart->FoldedCards.contains(QStringLiteral("N%1").arg(ids.value(QStringLiteral("R")))));
        EXPECT_EQ(normalised(unfoldCards(folded)), normalised(plain));
    }

    // A small chart of the window is written as it always was.
    const QString small = writePage(3, 76, kFoldCardsFrom, QStringLiteral("small"));
    EXPECT_FALSE(small.contains(QStringLiteral("data-card")));
    EXPECT_TRUE(chart->FoldedCards.isEmpty());

    // Site pages stand without the page script: never folded.
    chart.reset();
    ctx.siteMode = true;
    ctx.foldCardsFrom = 1;
    tab.Folder = tempDir->file(QStringLiteral("site"));
    build(ids.value(QStringLiteral("R")), 3);
    chart->RenderPedigree(76);
    EXPECT_FALSE(chart->PageLines.join(QString()).contains(QStringLiteral("data-card")));
}

TEST(FoldedCards, UnfoldAsTheBrowserAndTheWriterSerialise)
{
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"the writer's form", "<g id='N1' data-card='<rect x=\"1\"/>&amp;amp;&#39;'>\r\n<rect/>\r\n</g>",
         "<g id='N1'>\r\n<rect/>\r\n<rect x=\"1\"/>&amp;'</g>"},
        {"the browser's HTML form", "<g id=\"N1\" data-card=\"<rect x=&quot;1&quot;/>&amp;lt;\"><rect></rect></g>",
         "<g id=\"N1\"><rect></rect><rect x=\"1\"/>&lt;</g>"},
        {"the browser's XML form", "<g id=\"N1\" data-card=\"&lt;text&gt;a&#10;b&lt;/text&gt;\"><rect/></g>",
         "<g id=\"N1\"><rect/><text>a\nb</text></g>"},
        {"an empty group written short", "<g data-card=\"&lt;b/&gt;\"/>", "<g><b/></g>"},
        {"groups inside groups", "<g><g data-card='<i/>'><g></g></g><g></g></g>",
         "<g><g><g></g><i/></g><g></g></g>"},
        {"character references", "<g data-card='&#x41;&#66;&nbsp;&quot;&apos;&bogus;&#0;&#xD800;&'></g>",
         "<g>AB\u00a0\"'&bogus;&#0;&#xD800;&</g>"},
        {"the attribute's name in any case", "<g DATA-CARD='<i/>'></g>", "<g><i/></g>"},
        // Nothing but a group's own attribute unfolds.
        {"text of a card", "<text>data-card='&lt;i/&gt;'</text><g></g>", "<text>data-card='&lt;i/&gt;'</text><g></g>"},
        {"another element", "<rect data-card='<i/>'></rect>", "<rect data-card='<i/>'></rect>"},
        {"a comment", "<!-- <g data-card='<i/>'> --><g></g>", "<!-- <g data-card='<i/>'> --><g></g>"},
        {"a script", "<script>var s = \"<g data-card='<i/>'>\";</script>", "<script>var s = \"<g data-card='<i/>'>\";</script>"},
        {"a CDATA section", "<![CDATA[<g data-card='<i/>'>]]>", "<![CDATA[<g data-card='<i/>'>]]>"},
        {"a quoted '>' in another attribute", "<g title=\"a>b\" data-card='<i/>'></g>", "<g title=\"a>b\"><i/></g>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unfoldCards(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.name;
}

TEST(FoldedCards, DamagedMarkupEndsWithoutHarm)
{
    // Markup cut short or broken anywhere: an answer, never a hang or a crash,
    // and no text from outside the markup.
    const QString whole = QStringLiteral("<g id=\"N1\" data-card=\"<rect/><text>Ann</text>\"><rect/></g><g id=\"N2\"></g>");
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        const QString part = whole.left(cut);
        const QString out = unfoldCards(part);
        EXPECT_LE(out.size(), part.size() + 64) << cut;
        EXPECT_NO_THROW(foldedCardsById(part)) << cut;
    }
    const char* broken[] = {"<g data-card=", "<g data-card='", "<g data-card=<i/>>", "<g data-card='x' data-card='y'></g>",
                            "</g></g></g>", "<<g<g data-card='a'", "<g/data-card='x'>", "<", "<g", "<!--", "<![CDATA["};
    for (const char* b : broken)
        EXPECT_NO_THROW(unfoldCards(QString::fromLatin1(b))) << b;
}

TEST(FoldedCards, MarkupReadWithoutFoldsGetsThemBack)
{
    const QString page = QStringLiteral("<body><g class=\"g_node\" id=\"N1\" data-card='<text>Ann &amp;amp; Bo</text>'>"
                                        "<rect/></g><g id=\"N2\" data-card='<text>Carl</text>'><rect/></g></body>");
    const QHash<QString, QString> folds = foldedCardsById(page);
    ASSERT_EQ(folds.size(), 2);
    EXPECT_EQ(folds.value(QStringLiteral("N1")), QStringLiteral("data-card='<text>Ann &amp;amp; Bo</text>'"));

    // What the browser hands back: folds empty, one card unfolded (its
    // attribute gone), a card moved.
    const QString read = QStringLiteral("<body><g class=\"g_node static\" id=\"N1\" data-card=\"\"><rect></rect></g>"
                                        "<g id=\"N2\" transform=\"translate(10 0)\"><rect></rect><text>Carl</text></g></body>");
    EXPECT_EQ(refillFoldedCards(read, folds),
              QStringLiteral("<body><g class=\"g_node static\" id=\"N1\" data-card='<text>Ann &amp;amp; Bo</text>'>"
                             "<rect></rect></g><g id=\"N2\" transform=\"translate(10 0)\"><rect></rect><text>Carl</text></g></body>"));
    // A fold the program does not know is an error, not a card without its content.
    EXPECT_THROW(refillFoldedCards(QStringLiteral("<g id=\"N9\" data-card=\"\"></g>"), folds), Error);
    // A page without folds is left as it is.
    EXPECT_EQ(refillFoldedCards(QStringLiteral("<g id=\"N1\"></g>"), {}), QStringLiteral("<g id=\"N1\"></g>"));
}

} // namespace kl::test
