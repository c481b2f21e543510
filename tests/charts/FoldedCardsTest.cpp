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
    QString writePage(int kind, int templId, int foldFrom, const QString& folder, const char* root = "R")
    {
        chart.reset();
        ctx.templ = TemplateRow::load(master, templId);
        ctx.foldCardsFrom = foldFrom;
        tab.Folder = tempDir->file(folder);
        build(ids.value(QString::fromLatin1(root)), kind);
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
    // Cards drawn off their generations' rows carry a mark.
    nieceMarriesHerUncle();
    struct Case {
        int kind, templ;
        const char* root;
    };
    for (const Case c : {Case{3, 76, "R"}, Case{0, 78, "R"}, Case{1, 76, "R"}, Case{2, 77, "NR"}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", template " << c.templ << ", root " << c.root);
        const QString name = QStringLiteral("%1%2").arg(c.kind).arg(QString::fromLatin1(c.root));
        ctx.random.seed(7);
        const QString plain = writePage(c.kind, c.templ, kFoldCardsFrom, QStringLiteral("plain") + name, c.root);
        ctx.random.seed(7);
        const QString folded = writePage(c.kind, c.templ, 1, QStringLiteral("folded") + name, c.root);
        EXPECT_EQ(plain.contains(QStringLiteral("genMark")), c.root == std::string("NR"));
        const int cards = static_cast<int>(chart->tables().dxPers.size());
        ASSERT_GT(cards, 1);
        EXPECT_FALSE(plain.contains(QStringLiteral("data-card")));
        EXPECT_EQ(static_cast<int>(folded.count(QStringLiteral(" data-card='"))), cards);
        // A folded group keeps its card's shape; names wait in the attribute.
        QString outside = folded;
        outside.remove(QRegularExpression(QStringLiteral(" data-card(-forms)?='[^']*'")));
        EXPECT_FALSE(outside.contains(QStringLiteral("<tspan")));
        EXPECT_EQ(static_cast<int>(outside.count(QStringLiteral("class=\"g_node\""))), cards);
        EXPECT_EQ(chart->FoldedCards.size(), cards);
        EXPECT_TRUE(chart->FoldedCards.contains(QStringLiteral("N%1").arg(ids.value(QString::fromLatin1(c.root)))));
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

namespace {

// A card's content as the writer makes it, around a name and a picture.
QString cardContent(int id, int x, int y, const QString& name, const QString& picture)
{
    return QStringLiteral("<image xlink:href=\"%5\" x=\"%2\" y=\"%3.5\" width=\"40\" height=\"53.33\"/>\n"
                          "<rect x=\"%2\" y=\"%3\" width=\"150\" height=\"70\" class=\"stRectCard\" onclick=\"nodeclick(%1)\"/>\n"
                          "<a xlink:href=\"PERS_%1\" xlink:title=\"Open the menu\">\n"
                          " <text class=\"textCard\">\n  <tspan x=\"%2\" y=\"%3\">%4</tspan>\n  <tspan x=\"%2\" "
                          "y=\"%3\"><tspan font-weight=\"bold\">1950 </tspan>  </tspan>\n</text>\n</a>")
        .arg(id)
        .arg(x)
        .arg(y)
        .arg(name, picture);
}

} // namespace

// Cards folded into forms and values come back exactly, whatever their
// texts hold, from the writer's page and from the browser's copies of it.
TEST(FoldedCards, FormsGiveEveryCardBack)
{
    const QString names[] = {
        QStringLiteral("Ann Smith"),
        QStringLiteral("O&#39;Neil &amp; &lt;Sons&gt; &quot;Jr&quot;"),
        QString::fromUtf8("\u05d3\u05d5\u05d3 \u05dc\u05d5\u05d9 \u200f(1950)"),
        QStringLiteral("Carl 2nd 3.5 -7 &#60;"),
        QString(600, QLatin1Char('W')) + QStringLiteral(" 12345678901234567890"),
        QStringLiteral("a&lt;b&gt;c ' \\ \" [1,\"x\"] {} \\u0041"),
        QString::fromUtf8("\u0418\u0432\u0430\u043d \U0001F600"),
        QStringLiteral("0"),
    };
    const QString pictures[] = {QStringLiteral("images\\men.png"), QStringLiteral("images\\pers_77.jpg")};
    QStringList cards;
    QString plain = QStringLiteral("<g id=\"areaRect\">");
    int id = 1;
    for (int round = 0; round < 40; ++round)
        for (const QString& name : names) {
            const QString picture = pictures[id % 2];
            // One card of another shape: a text without a tag of its own.
            cards << (id == 5 ? QStringLiteral("<text>%1</text>").arg(name)
                              : cardContent(id, 10 * id, 7 + id % 3, name, picture));
            plain += QStringLiteral("<g class=\"g_node\" id=\"N%1\"><rect/>%2</g>").arg(id).arg(cards.back());
            ++id;
        }
    plain += QStringLiteral("</g>");
    const FoldedCardPage page = foldCardMarkup(cards);
    ASSERT_EQ(page.cards.size(), cards.size());
    QString folded = QStringLiteral("<g id=\"areaRect\">") + page.forms;
    for (qsizetype i = 0; i < cards.size(); ++i)
        folded += QStringLiteral("<g class=\"g_node\" id=\"N%1\" %2><rect/></g>").arg(i + 1).arg(page.cards[i]);
    folded += QStringLiteral("</g>");
    EXPECT_EQ(unfoldCards(folded), plain);
    // What is the same on every card is carried once.
    EXPECT_LT(folded.size() * 2, plain.size());

    // The browser's copies: an HTML copy quotes attributes with double quotes
    // and escapes the ampersand and quote; an XML copy escapes markup
    // characters and line breaks as well.
    const auto serialised = [&](bool xml) {
        QString out = folded;
        const QRegularExpression single(QStringLiteral("(data-card(?:-forms)?)='([^']*)'"));
        QRegularExpressionMatchIterator it = single.globalMatch(folded);
        QList<QRegularExpressionMatch> matches;
        while (it.hasNext())
            matches << it.next();
        for (auto m = matches.crbegin(); m != matches.crend(); ++m) {
            QString value = m->captured(2).replace(QStringLiteral("&#39;"), QStringLiteral("'"));
            value.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            value.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('"'), QStringLiteral("&quot;"));
            if (xml)
                value.replace(QLatin1Char('<'), QStringLiteral("&lt;"))
                    .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
                    .replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
            out.replace(m->capturedStart(), m->capturedLength(), QStringLiteral("%1=\"%2\"").arg(m->captured(1), value));
        }
        return out;
    };
    EXPECT_EQ(unfoldCards(serialised(false)), plain);
    EXPECT_EQ(unfoldCards(serialised(true)), plain);

    // Forms or values the writer did not make: cards without content, nothing else.
    const struct {
        const char* name;
        const char* in;
        const char* out;
    } bad[] = {
        {"no forms", "<g id=\"N1\" data-card='0<5'><rect/></g>", "<g id=\"N1\"><rect/></g>"},
        {"a form not listed", "<g data-card-forms='[[\"a\",0]]'/><g data-card='3<5'></g>", "<g></g>"},
        {"forms not JSON", "<g data-card-forms='[[\"a\",0'/><g data-card='0<5'></g>", "<g></g>"},
        {"a value not given", "<g data-card-forms='[[\"a\",0,\"b\",4,\"c\",-1]]'/><g data-card='0<5'></g>", "<g>a5bc</g>"},
        {"a form number too large", "<g data-card-forms='[[\"a\"]]'/><g data-card='99999999999999999999999'></g>", "<g></g>"},
        {"a form of another kind", "<g data-card-forms='[{\"a\":1},7,[null,true,\"x\"]]'/><g data-card='0'></g><g data-card='2'></g>",
         "<g></g><g>x</g>"},
        {"the forms' group with content", "<g data-card-forms='[[\"a\"]]'><g><i/></g></g><g data-card='0'></g>",
         "<g>a</g>"},
    };
    for (const auto& b : bad)
        EXPECT_EQ(unfoldCards(QString::fromUtf8(b.in)), QString::fromUtf8(b.out)) << b.name;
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
