// The kinship words, the life line and the ancestors and descendants reports.
#include "RegistersFixture.h"

#include "common/names/KinshipWords.h"
#include "common/strings/UIStrings.h"
#include "reports/builders/registers/Kinship.h"

#include <QRegularExpression>

using namespace kl;
using namespace kl::test;

// These tests compare the kinship words, the life line and the HTML of two reports with exact
// expected text: PERS1 climbs from a person to the parents, PERS2 goes down to the children. Each
// report test first inserts persons and families through the fixture, then calls build with a
// report code and a starting id, and searches the returned page. Person ids are woven into the
// expected links and anchors, so persons must exist before the families and the expectations that
// name them. Numbers such as 1.1.1 and the order of lines are part of what is checked.
TEST(Kinship, LifeLineTellsNullFromEmpty)
{
    // A fixed day keeps the ages stable: from 12 March 1950 to 15 June 2025 is 75 full years, the
    // birthday having passed. The child born in January 2025 has not completed a year, and "?" is
    // expected instead of 0.
    const QDate today(2025, 6, 15);
    struct Case {
        // In the rows below a missing birth or death text is written as "?", while a missing
        // family line drops its label altogether. A family line that is present but empty keeps
        // the label with nothing after it. The boolean chooses between the two endings: true gives
        // an age, false gives a death.
        LifeLineRow row;
        const char* line;
    } cases[] = {
        {{QStringLiteral("M"), QStringLiteral("12.03.1950"), std::nullopt, QStringLiteral("Rurik"), true, 12, 3, 1950},
         "Born: 12.03.1950, Age: 75, Family line: Rurik"},
        {{QStringLiteral("F"), std::nullopt, std::nullopt, std::nullopt, false, 0, 0, 0}, "Born: ?, Died: ?"},
        {{QStringLiteral("M"), QStringLiteral("01.01.2025"), std::nullopt, std::nullopt, true, 1, 1, 2025},
         "Born: 01.01.2025, Age: ?"},
        {{QStringLiteral("N"), std::nullopt, QStringLiteral("1900"), QString(), false, 0, 0, 0},
         "Born: ?, Died: 1900, Family line: "},
        // Data is escaped for the page.
        {{QStringLiteral("M"), QStringLiteral("<b>1900</b>"), std::nullopt, QStringLiteral("A & B"), false, 0, 0, 1900},
         "Born: &lt;b&gt;1900&lt;/b&gt;, Died: ?, Family line: A &amp; B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lifeLineText(c.row, today, GetUIString), QString::fromUtf8(c.line));
}

namespace {

// Anchors are counted by their id attribute, so links to a person, which use href, do not add to
// the count. The family builder gives the collapse test a tree in which the number of persons
// grows evenly while the number of paths doubles with each round.
class LineageTest : public RegistersFixture {
protected:
    // The number of `id="<id>"` anchors in a report.
    static int anchors(const QString& text, int id) { return count(text, QStringLiteral("id=\"%1\"").arg(id)); }

    // n generations of first-cousin marriages; returns the youngest person.
    int cousinMarriages(int n, int& founder)
    {
        // The founder goes out through the reference and the youngest is returned, because the two
        // reports start from opposite ends of the same tree.
        founder = person(QStringLiteral("Founder"));
        const int wife = person(QStringLiteral("Founder's wife"), QStringLiteral("F"));
        // This couple is carried from round to round: the cousins born at the end of one round are
        // the parents at the start of the next.
        int man = founder, woman = wife;
        for (int g = 0; g < n; ++g) {
            const int s1 = person(QStringLiteral("Brother %1").arg(g));
            const int s2 = person(QStringLiteral("Sister %1").arg(g), QStringLiteral("F"));
            // The couple's son and daughter each marry somebody from outside. Their children are
            // therefore first cousins, and both lead back to this same couple.
            family(man, woman, {s1, s2});
            const int inLaw1 = person(QStringLiteral("Wife %1").arg(g), QStringLiteral("F"));
            const int inLaw2 = person(QStringLiteral("Husband %1").arg(g));
            man = person(QStringLiteral("Cousin M %1").arg(g));
            woman = person(QStringLiteral("Cousin F %1").arg(g), QStringLiteral("F"));
            family(s1, inLaw1, {man});
            family(inLaw2, s2, {woman});
        }
        // One more family closes the tree, which holds 2 + 6n + 1 persons: 27 for n = 4 and 51 for
        // n = 8.
        const int last = person(QStringLiteral("Youngest"));
        family(man, woman, {last});
        return last;
    }
};

} // namespace

TEST_F(LineageTest, AncestorsNumberParentsAndPointBackToTheStart)
{
    const int ivan = person(QStringLiteral("Ivan"));
    const int petr = person(QStringLiteral("Petr"));
    const int maria = person(QStringLiteral("Maria"), QStringLiteral("F"));
    const int anna = person(QStringLiteral("Anna"), QStringLiteral("F"));
    family(petr, maria, {ivan});
    // An empty QVariant leaves the husband's place unfilled, so Petr has a mother but no father on
    // record. That sets up the 1.1.1 case below.
    family(QVariant(), anna, {petr});

    const QString text = build(QStringLiteral("PERS1"), ivan);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/PERS1250615-100000.html")));
    EXPECT_TRUE(text.contains(QStringLiteral("<h1 align=\"center\">Ascending list</h1>\r\n<h2 align=\"center\">Ivan</h2>")));
    // The two blanks before the closing tag matter. The starting person has no kinship word, and a
    // person recorded as somebody's child gets a blank after the word, as in "Father " for Petr
    // below; Anna's heading has none.
    EXPECT_TRUE(text.contains(QStringLiteral("<p><b>1 <a id=\"%1\">Ivan</a>,  </b></p>").arg(ivan)));
    // A parent's number is the child's number with a position added: Ivan is 1, so his father is
    // 1.1 and his mother 1.2.
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Father: <a href=\"#%1\">Petr</a> (1.1)</p>").arg(petr)));
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Mother: <a href=\"#%1\">Maria</a> (1.2)</p>").arg(maria)));
    // A mother without a father in her family takes the first number.
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Mother: <a href=\"#%1\">Anna</a> (1.1.1)</p>").arg(anna)));
    EXPECT_TRUE(text.contains(QStringLiteral("<p><b>1.1 <a id=\"%1\">Petr</a>, Father </b></p>").arg(petr)));
    // Anna is nobody's child: her heading comes from her own row.
    EXPECT_TRUE(text.contains(QStringLiteral("<p><b>1.1.1 <a id=\"%1\">Anna</a>, Grandmother</b></p>").arg(anna)));
    // The father's family lists the starting person under the number written first.
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Wife: <a href=\"#%1\">Maria</a></p>\r\n"
                                             "<p>&nbsp;&nbsp;&nbsp;&nbsp;Son: <a href=\"#%2\">Ivan</a> (1)</p>")
                                  .arg(maria)
                                  .arg(ivan)));
    // Ivan, then his parents, then Anna: three generations, each with one heading.
    EXPECT_EQ(count(text, QStringLiteral("Generation ")), 3);
    EXPECT_TRUE(text.endsWith(QStringLiteral("</body></html>\r\n")));
}

// Twelve generations up and down, men and women: each heading carries the
// word a chart's card gives the same person (one routine names both).
TEST_F(LineageTest, HeadingsOfTwelveGenerationsReadAsTheChartsWords)
{
    for (const QString& sex : {QStringLiteral("M"), QStringLiteral("F")}) {
        // A line of twelve persons of one sex, each the child of the next.
        std::vector<int> line;
        // The first entry is the youngest person and the twelfth the oldest, so M1 is a child of
        // M2, and so on up to M12.
        for (int g = 1; g <= 12; ++g)
            line.push_back(person(QStringLiteral("%1%2").arg(sex).arg(g), sex));
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            if (sex == QLatin1String("M"))
                family(line[i + 1], QVariant(), {line[i]});
            else
                family(QVariant(), line[i + 1], {line[i]});
        }
        // One line of persons serves both directions: the ancestors report starts at its youngest
        // end, the descendants report at its oldest.
        const QString up = build(QStringLiteral("PERS1"), line.front(), sex);
        const QString down = build(QStringLiteral("PERS2"), line.back(), sex);
        for (int g = 2; g <= 12; ++g) {
            // Generation 1 is the starting person, so generation g is g - 1 steps away. For g = 2
            // this is the second entry, M2, with the word for +1.
            const int ancestor = line[static_cast<size_t>(g - 1)];
            // Counting down from the oldest, generation g is the entry at 12 - g, whose name
            // carries 13 - g. For g = 2 that is M11, with the word for -1; steps upwards are
            // positive and steps downwards negative.
            const int descendant = line[static_cast<size_t>(12 - g)];
            EXPECT_TRUE(up.contains(QStringLiteral("<a id=\"%1\">%2%3</a>, %4")
                                        .arg(ancestor).arg(sex).arg(g).arg(lineageWord(g - 1, sex))))
                << sex.toStdString() << " ancestor " << g;
            EXPECT_TRUE(down.contains(QStringLiteral("<a id=\"%1\">%2%3</a>, %4")
                                          .arg(descendant).arg(sex).arg(13 - g).arg(lineageWord(1 - g, sex))))
                << sex.toStdString() << " descendant " << g;
        }
    }
    // The English words as a chart writes them, capitals and hyphens included.
    EXPECT_EQ(lineageWord(3, QStringLiteral("F")), QStringLiteral("Great-grandmother"));
    EXPECT_EQ(lineageWord(-3, QStringLiteral("M")), QStringLiteral("Great-grandson"));
    // The number in brackets is two less than the distance, since the first two steps are son and
    // grandson: 11 - 2 = 9. This is also the furthest descendant the loop above reaches.
    EXPECT_EQ(lineageWord(-11, QStringLiteral("M")), QStringLiteral("Great (9) grandson"));
}

TEST_F(LineageTest, AncestorsFollowTheFirstChildRowAdoptedOrNot)
{
    const int kid = person(QStringLiteral("Kid"));
    const int adoptive = person(QStringLiteral("Adoptive"));
    const int natural = person(QStringLiteral("Natural"));
    // The order of these two insertions decides the result. The adoptive family is stored first,
    // so its father is the one followed, although a family without the adoption mark comes after
    // it.
    addChild(addFamily(adoptive, QVariant()), kid, 2);
    family(natural, QVariant(), {kid});
    const QString text = build(QStringLiteral("PERS1"), kid);
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Father: <a href=\"#%1\">Adoptive</a> (1.1)</p>").arg(adoptive)));
    // The second family must leave no trace at all, neither a parent line nor a block further up.
    EXPECT_FALSE(text.contains(QStringLiteral("Natural")));

    // Nobody's child without families: an empty title and one generation.
    const int solo = person(QStringLiteral("Solo"), QStringLiteral("F"));
    const QString alone = build(QStringLiteral("PERS1"), solo, QStringLiteral("F"));
    EXPECT_TRUE(alone.contains(QStringLiteral("<h2 align=\"center\"></h2>")));
    EXPECT_TRUE(alone.contains(QStringLiteral("<p><b>1 <a id=\"%1\">Solo</a>, </b></p>").arg(solo)));
    EXPECT_EQ(count(alone, QStringLiteral("Generation ")), 1);
}

// Each partner once, in the order of marriage, with the children of every
// family with that partner in birth order; a childless partner too; numbers
// in the order written.
TEST_F(LineageTest, DescendantsListEachPartnerOnceWithTheirChildren)
{
    const int ivan = person(QStringLiteral("Ivan"));
    const int anna = person(QStringLiteral("Anna"), QStringLiteral("F"));
    const int olga = person(QStringLiteral("Olga"), QStringLiteral("F"));
    const int c1 = person(QStringLiteral("C1950"), QStringLiteral("M"), true, date(1950, 5, 1, QStringLiteral("1950")));
    const int c2 = person(QStringLiteral("C1952"), QStringLiteral("F"), true, date(1952, 5, 1, QStringLiteral("1952")));
    const int c3 = person(QStringLiteral("C1954"), QStringLiteral("M"), true, date(1954, 5, 1, QStringLiteral("1954")));
    const int c0 = person(QStringLiteral("Undated"));
    const int adopted = person(QStringLiteral("Adopted"));
    // The children are handed over out of birth order on purpose, so the expected 1.1 to 1.3 can
    // only come from sorting: the undated child first, then 1950, then 1954.
    const int famA = family(ivan, anna, {c3, c1, c0});
    addChild(famA, adopted, 2);
    family(ivan, olga, {c2});
    const int maria = person(QStringLiteral("Maria"), QStringLiteral("F"));
    family(ivan, maria, {});

    const QString text = build(QStringLiteral("PERS2"), ivan);
    EXPECT_TRUE(text.contains(QStringLiteral("<h1 align=\"center\">Descending list</h1>")));
    // The numbering runs on across partners, so Olga's daughter is 1.4 and does not start again at
    // 1.1. The closing cell at the end shows that nothing follows the childless Maria.
    const QString expected = QStringLiteral(
        "<p>Wife: <a href=\"#%1\">Anna</a></p>\r\n"
        "<p>&nbsp;&nbsp;&nbsp;&nbsp;Son: <a href=\"#%3\">Undated</a> (1.1)</p>\r\n"
        "<p>&nbsp;&nbsp;&nbsp;&nbsp;Son: <a href=\"#%4\">C1950</a> (1.2)</p>\r\n"
        "<p>&nbsp;&nbsp;&nbsp;&nbsp;Son: <a href=\"#%6\">C1954</a> (1.3)</p>\r\n"
        "<p>Wife: <a href=\"#%2\">Olga</a></p>\r\n"
        "<p>&nbsp;&nbsp;&nbsp;&nbsp;Daughter: <a href=\"#%5\">C1952</a> (1.4)</p>\r\n"
        "<p>Wife: <a href=\"#%7\">Maria</a></p>\r\n"
        "\t\t</td>\r\n");
    // Each arg call fills the lowest placeholder still left, so the ids are passed in the order %1
    // to %7 and not in the order they appear in the text.
    EXPECT_TRUE(text.contains(expected.arg(anna).arg(olga).arg(c0).arg(c1).arg(c2).arg(c3).arg(maria))) << qPrintable(text);
    EXPECT_EQ(count(text, QStringLiteral("<p>Wife: ")), 3);
    // Going down, an adopted child is left out, whereas the ancestors report does follow an
    // adoptive parent.
    EXPECT_FALSE(text.contains(QStringLiteral("Adopted")));
    // A child's block names the parents it was reached through.
    EXPECT_TRUE(text.contains(QStringLiteral("<p><b>1.4 <a id=\"%1\">C1952</a>, Daughter </b></p>").arg(c2)));
    // Olga has no number after her name because she married into the line; only the parent who
    // belongs to it carries one.
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Father: <a href=\"#%1\">Ivan</a> (1)</p>\r\n"
                                             "<p>Mother: <a href=\"#%2\">Olga</a> </p>")
                                  .arg(ivan)
                                  .arg(olga)));

    // A family without a father writes no father line.
    const int mother = person(QStringLiteral("Mother"), QStringLiteral("F"));
    const int child = person(QStringLiteral("Fatherless"));
    family(QVariant(), mother, {child});
    const QString alone = build(QStringLiteral("PERS2"), mother, QStringLiteral("F"));
    EXPECT_FALSE(alone.contains(QStringLiteral("Husband:"))) << "no line for a partner not recorded";
    EXPECT_TRUE(alone.contains(QStringLiteral("Son: <a href=\"#%1\">Fatherless</a> (1.1)").arg(child)));
    // The page is cut at the child's own anchor. The earlier link to the child uses href, so the
    // search passes over it, and the check for an absent father looks only at the child's block
    // and what follows.
    const QString childBlock = alone.mid(alone.indexOf(QStringLiteral("<a id=\"%1\"").arg(child)));
    EXPECT_FALSE(childBlock.contains(QStringLiteral("Father:")));
    EXPECT_TRUE(childBlock.contains(QStringLiteral("<p>Mother: <a href=\"#%1\">Mother</a> (1)</p>").arg(mother)));
}

TEST_F(LineageTest, PedigreeCollapseGrowsLinearly)
{
    // Both trees live in the same project but share no person, so each report sees only its own
    // tree.
    int founder4 = 0, founder8 = 0;
    const int young4 = cousinMarriages(4, founder4);
    const int young8 = cousinMarriages(8, founder8);
    for (const char* code : {"PERS1", "PERS2"}) {
        const bool up = QLatin1String(code) == QLatin1String("PERS1");
        const QString small = build(QString::fromLatin1(code), up ? young4 : founder4);
        const QString large = build(QString::fromLatin1(code), up ? young8 : founder8);
        // Doubling the rounds takes the tree from 27 to 51 persons, well under three times as
        // many. Writing out every path instead would reach the founders 16 times in the small tree
        // and 256 times in the large one, and break this bound.
        EXPECT_LT(large.size(), 3 * small.size()) << code;
        // Every anchor is written once; a repeat is a line pointing to it.
        static const QRegularExpression anchor(QStringLiteral("id=\"(\\d+)\""));
        QSet<QString> seen;
        for (auto it = anchor.globalMatch(large); it.hasNext();) {
            const QString id = it.next().captured(1);
            EXPECT_FALSE(seen.contains(id)) << code << " " << qPrintable(id);
            seen.insert(id);
        }
        // At least one repeat must show up as such a line. Otherwise a report that silently
        // dropped repeated persons would pass the check for unique anchors.
        EXPECT_GT(count(large, QStringLiteral("</b> (")), 0) << code;
    }
}

TEST_F(LineageTest, ACycleInTheParentLinksEnds)
{
    // A man his own grandfather.
    const int p = person(QStringLiteral("P"));
    const int q = person(QStringLiteral("Q"));
    // Each man is recorded as the other's father, so the walk returns to its start after two steps
    // in either direction. It ends only if persons already written are not entered again.
    family(q, QVariant(), {p});
    family(p, QVariant(), {q});
    for (const char* code : {"PERS1", "PERS2"}) {
        const QString text = build(QString::fromLatin1(code), p);
        EXPECT_EQ(anchors(text, p), 1) << code;
        EXPECT_EQ(anchors(text, q), 1) << code;
        EXPECT_TRUE(text.endsWith(QStringLiteral("</body></html>\r\n")));
    }
}
