// The template preview's writers: the sample couple's cards and lines in each
// line shape and row order, the fit to the browser and the card size proposal.
#include "charts/templates/TemplatePreview.h"

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::charts;

namespace {

CardPreviewInput sample()
{
    CardPreviewInput in;
    in.t.CARD_WIDTH = 140;
    in.t.CARD_HEIGHT = 60;
    in.t.CARD_OFFSET = 20;
    in.t.LEVEL_OFFSET = 40;
    in.t.SHOW_TITLE = false;
    in.t.CARD_FRAME_TYPE = 0;
    in.t.CARD_FRM1_THICK = 2;
    in.t.LINE1_STYLE = 1;
    in.t.CHILD_MARK = 1;
    in.radius = 10;
    return in;
}

QString page(const CardPreviewInput& in)
{
    std::mt19937 random(1);
    return RedrawCardPreview(in, random).join(QStringLiteral("\n"));
}

} // namespace

TEST(TemplatePreview, CardsAndLinesOfTheSampleCouple)
{
    struct Case {
        const char* what;
        bool parentsUp;
        int lineStyle;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"parents on top, polyline",
         true,
         1,
         {"<use xlink:href=\"#rect_M\" x=\"0\" y=\"20\" />", "<use xlink:href=\"#rect_F\" x=\"160\" y=\"20\" />",
          "<use xlink:href=\"#rect_F\" x=\"0\" y=\"120\" />", "<use xlink:href=\"#rect_M\" x=\"160\" y=\"120\" />",
          "d=\"M 140.000000 50 H 160.000000\"", "d=\"M 150 50 V 100 H 70 V 120.000000\"",
          "d=\"M 150 50 V 100 H 230 V 120.000000\"", "<circle cx=\"150\" cy=\"50\""}},
        {"parents below", false, 1, {"d=\"M 150 150 V 100 H 70 V 80.000000\"", "x=\"0\" y=\"120\" />"}},
        {"rounded corners",
         true,
         2,
         {"d=\"M 150 50 V 90 A 10,10 90 0, 1 140 100 H 80 A 10,10 90 0, 0 70 110 V 120.000000\""}},
        {"straight", true, 0, {"d=\"M 150 50 V 100 L 230 120.000000\""}},
    };
    for (const Case& c : cases) {
        CardPreviewInput in = sample();
        in.parentsUp = c.parentsUp;
        in.t.LINE1_STYLE = c.lineStyle;
        const QString html = page(in);
        for (const char* e : c.expected)
            EXPECT_TRUE(html.contains(QString::fromLatin1(e))) << c.what << ": " << e;
        EXPECT_TRUE(html.contains(QStringLiteral("width=\"400\" height=\"200\" "))) << c.what << ": no title block";
        EXPECT_FALSE(html.contains(QStringLiteral("caption_elm\" text-anchor"))) << c.what;
    }

    // The root mark, random colours per family (line and mark share one colour).
    CardPreviewInput in = sample();
    in.t.SHOW_ROOT = 1;
    in.lineColors = 1;
    const QString html = page(in);
    EXPECT_TRUE(html.contains(QStringLiteral("<use xlink:href=\"#rect_R\" x=\"0\" y=\"120\" />")));
    const qsizetype at = html.indexOf(QStringLiteral("class=\"lineBeetwenPart\" stroke=\"#"));
    ASSERT_GE(at, 0);
    const QString colour = html.mid(at + 32, 7);
    EXPECT_TRUE(html.contains(QStringLiteral("fill=\"%1\" stroke=\"%1\"").arg(colour)));
    EXPECT_EQ(html.count(QStringLiteral("class=\"lineTree\" stroke=\"%1\"").arg(colour)), 2);
}

TEST(TemplatePreview, CardTextsFollowFiltersAndAreEscaped)
{
    CardPreviewInput in = sample();
    in.t.SHOW_FOTO = 2; // no picture: the texts have the card's width
    in.sampleTexts = {{1, QStringLiteral("Full Name")}, {4, QStringLiteral("FirstName")}};
    TField name, women, dead, age, user;
    name.TagId = 1;
    name.NewStr = true;
    women.TagId = 4;
    women.NewStr = true;
    women.ShowSex = 2;
    women.Pref = QStringLiteral("<b>");
    dead.TagId = 1;
    dead.NewStr = true;
    dead.ShowLife = 2;
    dead.Sufx = QStringLiteral(" †");
    age.TagId = 17;
    age.NewStr = true;
    in.fields = {name, women, dead, age};
    numberCardLines(in.fields);
    const QString html = page(in);
    // Women only: the mother's and the daughter's cards; escaped prefix.
    EXPECT_EQ(html.count(QStringLiteral("&lt;b&gt;First")), 2);
    EXPECT_FALSE(html.contains(QStringLiteral("<b>First")));
    // Dead only: the father alone; the age shows on the three others.
    EXPECT_EQ(html.count(QStringLiteral("Full Name †")), 1);
    for (const char* a : {">60 <", ">30 <", ">25 <"})
        EXPECT_TRUE(html.contains(QString::fromLatin1(a))) << a;

    // A line wider than the card ends in an ellipsis instead of being cut at both edges.
    in.sampleTexts = {{1, QStringLiteral("Surname Name Middle name Surname at birth")}};
    in.fields = {name};
    numberCardLines(in.fields);
    const QString cut = page(in);
    EXPECT_FALSE(cut.contains(QStringLiteral("Surname Name Middle name Surname at birth")));
    EXPECT_EQ(cut.count(QStringLiteral("\u2026 </tspan>")), 4);
    EXPECT_EQ(cut.count(QStringLiteral(">Surname ")), 4);

    // The built-in field list starts with the surname before any new line:
    // every card shows it, on the line above the given name.
    TField surname, given;
    surname.TagId = 2;
    given.TagId = 4;
    given.NewStr = true;
    in.fields = {surname, given};
    in.sampleTexts = {{2, QStringLiteral("Warner")}, {4, QStringLiteral("Warren")}};
    numberCardLines(in.fields);
    const QString both = page(in);
    EXPECT_EQ(both.count(QStringLiteral(">Warner ")), 4);
    EXPECT_EQ(both.count(QStringLiteral(">Warren ")), 4);
    EXPECT_LT(both.indexOf(QStringLiteral(">Warner ")), both.indexOf(QStringLiteral(">Warren ")));
}

TEST(TemplatePreview, FitToBrowserAndCardSize)
{
    EXPECT_EQ(FitPreviewToBrowser({500, 400}, 2 * 140 + 20, 0).value_or(QString()),
              QStringLiteral("setNewArea(480, 380, 90, 0)"));
    EXPECT_FALSE(FitPreviewToBrowser({300, 400}, 300, 0).has_value());

    std::vector<TField> fields(3);
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i].TagId = static_cast<int>(i) + 1;
        fields[i].NewStr = true;
    }
    struct Case {
        int showPhoto, layout, w, h;
    };
    for (const Case& c : {Case{0, 0, 257, 155}, Case{0, 2, 257, 155}, Case{0, 1, 142, 122}, Case{0, 3, 142, 122},
                          Case{2, 0, 142, 50}}) {
        const QSize size = FitCardSize(10, fields, c.showPhoto, c.layout, false, 2, 0, 0, 0, 0);
        EXPECT_EQ(size, QSize(c.w, c.h)) << "photo " << c.showPhoto << " layout " << c.layout;
    }
    // A graphic frame with no frame row sizes like a simple one.
    EXPECT_EQ(FitCardSize(10, fields, 2, 0, true, 2, 0, 0, 5, 5), QSize(142, 50));

    EXPECT_EQ(GetPreviewTitleHeight(true, 14, false), 94);
    EXPECT_EQ(GetPreviewTitleHeight(true, 14, true), 34);
    EXPECT_EQ(GetPreviewTitleHeight(false, 14, true), 0);
}
