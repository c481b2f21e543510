// Butterflies whose root's family names no partner, whose root has several
// families, or whose ancestors are reached twice: read back from the page,
// no card lies on another or across the drawing's edge, and every ancestor
// and child keeps its connector. A root with several partners shows each
// partner on a card of its own, the name inside it, and the chart's name
// (the tab's title) names the partner drawn beside the root.
#include "ChartFitChecks.h"
#include "ChartFixture.h"

#include "charts/engine/butterfly/ButterflyChart.h"

#include <QRegularExpression>

#include <algorithm>
#include <random>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// A text line of a card as the page writes it.
struct CardLine {
    double x = 0, y = 0;
    QString text;
    bool bold = false;
};

std::vector<CardLine> cardLines(const QString& html)
{
    std::vector<CardLine> out;
    static const QRegularExpression lineRe(QStringLiteral("<tspan x=\"([-0-9.]+)\" y=\"([-0-9.]+)\">(.*)</tspan>"));
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    for (auto it = lineRe.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(),
                       page::unescape(QString(m.captured(3)).remove(tags)).trimmed(),
                       m.captured(3).contains(QStringLiteral("font-weight=\"bold\""))});
    }
    return out;
}

// The axis-parallel pieces of the lines and paths of a class, in page units.
struct Piece {
    QPointF a, b;
};
std::vector<Piece> linePieces(const QString& html, const QString& cls)
{
    const QPointF shift = page::areaShift(html);
    std::vector<Piece> out;
    // The drawing's own lines, not the card groups' definitions.
    const qsizetype drawing = html.indexOf(QStringLiteral("</defs>"));
    const QRegularExpression lineRe(QStringLiteral("<line ([^>]*)class=\"%1\"").arg(cls));
    for (auto it = lineRe.globalMatch(html, drawing); it.hasNext();) {
        const QString tag = it.next().captured(1);
        out.push_back({QPointF(page::attr(tag, QStringLiteral("x1")), page::attr(tag, QStringLiteral("y1"))) + shift,
                       QPointF(page::attr(tag, QStringLiteral("x2")), page::attr(tag, QStringLiteral("y2"))) + shift});
    }
    const QRegularExpression pathRe(QStringLiteral("<path d=\"([^\"]*)\" class=\"%1\"").arg(cls));
    for (auto it = pathRe.globalMatch(html, drawing); it.hasNext();)
        for (const std::vector<QPointF>& sub : page::pathPoints(it.next().captured(1)))
            for (size_t i = 1; i < sub.size(); ++i)
                // Straight pieces only: a rounded corner's arc joins two of them.
                if (sub[i] != sub[i - 1] && (sub[i].x() == sub[i - 1].x() || sub[i].y() == sub[i - 1].y()))
                    out.push_back({sub[i - 1] + shift, sub[i] + shift});
    return out;
}

// Whether an axis-parallel piece runs through the inside of a box (more
// than a pixel in: lines end on a card's edge).
bool runsThrough(const Piece& p, const page::Box& b)
{
    const double left = std::min(p.a.x(), p.b.x()), right = std::max(p.a.x(), p.b.x());
    const double top = std::min(p.a.y(), p.b.y()), bottom = std::max(p.a.y(), p.b.y());
    return left < b.x + b.w - 1 && right > b.x + 1 && top < b.y + b.h - 1 && bottom > b.y + 1;
}

} // namespace

class ButterflyOverlapTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        tab.TreeType = 5;
        tab.PartnerMode = 2;
        tab.PartnerID = -1;
        tab.TemplID = ctx.templ.TEMPL_ID;
        ctx.siteMode = true;
    }
    QStringList faultsOf(int root)
    {
        ButterflyChart chart(ctx);
        tab.PersID = root;
        chart.BuildButterfly();
        chart.LayoutTreeT5();
        chart.RenderButterfly(ctx.templ.TEMPL_ID);
        families = static_cast<int>(chart.dxFamsT5.size());
        return butterflyPageFaults(chart);
    }
    // Parents, grandparents on the father's side, and a great-grandfather.
    void ancestry(int child, const QString& key)
    {
        const int f = person(key + QStringLiteral("F"), "M", 1900), m = person(key + QStringLiteral("M"), "F", 1902);
        parents(child, f, m);
        const int gf = person(key + QStringLiteral("GF"), "M", 1870), gm = person(key + QStringLiteral("GM"), "F", 1872);
        parents(f, gf, gm);
        parents(gf, person(key + QStringLiteral("GGF"), "M", 1840), 0);
    }

    int families = 0;
};

// A root whose family names no partner: the partner's place stays beside
// the root, inside the drawing, clear of the parents' cards.
TEST_F(ButterflyOverlapTest, RootsWhoseFamilyNamesNoPartner)
{
    struct Case {
        const char* name;
        const char* sex;
        bool children;
        bool parents;
        bool secondFamily; // a second family, with a partner
    };
    const Case cases[] = {
        {"man, parents, children", "M", true, true, false},
        {"woman, parents, children", "F", true, true, false},
        {"man, parents, no child", "M", false, true, false},
        {"woman, no parents, one child", "F", true, false, false},
        {"man, several families, one without partner", "M", true, true, true},
        {"woman, several families, one without partner", "F", true, true, true},
        {"neither sex, parents, children", "N", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QString::fromLatin1(c.name).left(12);
        const int root = person(key, c.sex, 1930);
        const bool man = QLatin1String(c.sex) != QLatin1String("F");
        if (c.parents)
            ancestry(root, key);
        // Beside a family with a partner: two partner places, one below the other.
        if (c.secondFamily) {
            const int partner = person(key + QStringLiteral("P"), man ? "F" : "M", 1931);
            addChild(man ? family(root, partner) : family(partner, root), person(key + QStringLiteral("K0"), "F", 1960));
        }
        const int fam = man ? family(root, 0) : family(0, root);
        if (c.children)
            for (int k = 0; k < (c.parents ? 3 : 1); ++k)
                addChild(fam, person(key + QStringLiteral("K%1").arg(k + 1), k % 2 ? "F" : "M", 1955 + k));
        const QStringList faults = faultsOf(root);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(families, c.secondFamily ? 2 : 1);
    }
}

// Ancestors reached twice (cousins who married, a man who is his wife's
// grandfather too, a person on both sides) and irregular ancestries: every
// place of such a person is a card of its own, clear of the others, and the
// second place keeps its connector.
TEST_F(ButterflyOverlapTest, AncestorsReachedTwice)
{
    // Cousins who married: their grandparents stand on both sides.
    const int gf = person(QStringLiteral("GF"), "M", 1880), gm = person(QStringLiteral("GM"), "F", 1882);
    const int a = person(QStringLiteral("A"), "M", 1905), b = person(QStringLiteral("B"), "F", 1907);
    const int fam = family(gf, gm);
    addChild(fam, a);
    addChild(fam, b);
    const int h = person(QStringLiteral("H"), "M", 1930), w = person(QStringLiteral("W"), "F", 1932);
    parents(h, a, person(QStringLiteral("AW"), "F", 1906));
    parents(w, person(QStringLiteral("BH"), "M", 1904), b);
    addChild(family(h, w), person(QStringLiteral("K"), "M", 1960));
    // The husband's grandfather is his mother's grandfather too.
    parents(ids.value(QStringLiteral("AW")), person(QStringLiteral("AWF"), "M", 1880), gm);
    QStringList faults = faultsOf(h);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    faults = faultsOf(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    // Irregular ancestries with men standing as fathers twice, with and
    // without a partner in the root's family.
    std::mt19937 random(5);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const int root = person(QStringLiteral("R%1").arg(round), round % 2 ? "F" : "M", 1990);
        const int partner = round % 3 == 2 ? 0 : person(QStringLiteral("P%1").arg(round), round % 2 ? "M" : "F", 1991);
        const int f = round % 2 ? family(partner, root) : family(root, partner);
        addChild(f, person(QStringLiteral("C%1").arg(round), "M", 2015));
        std::vector<int> roots{root};
        if (partner > 0)
            roots.push_back(partner);
        irregularAncestry(roots, 8 + round, random);
        faults = faultsOf(root);
        EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 6).join(QLatin1Char('\n')).toStdString();
    }
}

// A root with one to four partners, a man's wives or a woman's husbands,
// with and without children of each family (the man: the third
// wife, whose id is the highest and who comes first, has no child). Read
// back from the page: every partner has a card of its own, no card lies on
// another and no line runs through a card; each partner's name stands
// inside the partner's card; the chart's name is the root's and the partner
// drawn beside the root; each child's line reaches its own family's line.
TEST_F(ButterflyOverlapTest, EveryPartnerHasACardOfItsOwn)
{
    struct Case {
        const char* name;
        const char* sex;
        const char* children; // per partner, in the order they were married: the number of children
        bool parents;
    };
    const Case cases[] = {
        {"man, one wife, two children", "M", "2", true},
        {"man, one wife, no child", "M", "0", false},
        {"man, two wives, children of the first", "M", "20", true},
        {"man, three wives, the third childless", "M", "120", true},
        {"man, three wives, no child", "M", "000", false},
        {"man, four wives, each with children", "M", "1212", true},
        {"woman, two husbands, children of both", "F", "11", true},
        {"woman, four husbands, two childless", "F", "0201", false},
    };
    const char* givens[] = {"Margaret", "Lydia", "Hannah", "Wilhelmina"};
    const char* surnames[] = {"Ashdown", "Brubaker", "Newcomer", "Vanderbilt-Huntington"};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QStringLiteral("R%1").arg(++round);
        const bool man = QLatin1String(c.sex) == QLatin1String("M");
        // A person with a name of two parts, shown as the chart's name.
        auto fullName = [this](const QString& id, const char* sex, const QString& given, const QString& surname,
                               int year) {
            const int p = named(id, sex, surname, given, QString(), QString::number(year));
            exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ? WHERE PERS_ID = ?"),
                 {{{}, QString(given + QLatin1Char(' ') + surname)}, {{}, p}});
            return p;
        };
        const QString rootSurname = QStringLiteral("Rootham%1").arg(round);
        const int root = fullName(key, c.sex, QStringLiteral("Jonas"), rootSurname, 1900);
        if (c.parents)
            ancestry(root, key);
        const int n = static_cast<int>(qstrlen(c.children));
        struct Partner {
            int id = 0;
            QString given, surname;
            std::vector<QString> kids; // their given names
        };
        std::vector<Partner> partners;
        for (int i = 0; i < n; ++i) {
            Partner p;
            p.given = QString::fromLatin1(man ? givens[i] : "Albert") + (man ? QString() : QString::number(i + 1));
            p.surname = QString::fromLatin1(surnames[i]);
            p.id = fullName(key + QStringLiteral("P%1").arg(i), man ? "F" : "M", p.given, p.surname, 1902 + i);
            const int fam = man ? family(root, p.id) : family(p.id, root);
            for (int k = 0; k < c.children[i] - '0'; ++k) {
                const QString given = QStringLiteral("Kid%1x%2").arg(i + 1).arg(k + 1);
                addChild(fam, named(key + given, k % 2 ? "F" : "M", rootSurname, given, QString(),
                                    QString::number(1925 + 3 * i + k)));
                p.kids.push_back(given);
            }
            partners.push_back(p);
        }

        ButterflyChart chart(ctx);
        tab.PersID = root;
        chart.BuildButterfly();
        chart.LayoutTreeT5();
        chart.RenderButterfly(ctx.templ.TEMPL_ID);
        ASSERT_EQ(static_cast<int>(chart.dxFamsT5.size()), n);
        const QStringList faults = butterflyPageFaults(chart);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

        const QString html = chart.PageLines.join(QStringLiteral("\r\n"));
        const std::vector<page::Box> boxes = page::butterflyCardBoxes(html);
        // The root, a card per partner, the ancestors and the children.
        const size_t ancestors = std::count_if(chart.dxNodesT5.begin(), chart.dxNodesT5.end(),
                                               [](const ButterflyRow& r) { return r.LEVEL_NO > 0; });
        EXPECT_EQ(boxes.size(), 1 + partners.size() + ancestors + chart.dxChildsT5.size());

        // Every card line lies inside one card, as wide as the browser draws it.
        const page::TextRule rule = page::textRule(html, QStringLiteral("textCard"));
        const page::PageFont plain(rule.family, false, rule.italic), bold(rule.family, true, rule.italic);
        const double px = rule.pt * 4 / 3;
        const std::vector<CardLine> lines = cardLines(html);
        auto boxOf = [&](const CardLine& l) -> const page::Box* {
            for (const page::Box& b : boxes)
                if (b.contains(l.x, l.y, 0))
                    return &b;
            return nullptr;
        };
        for (const CardLine& l : lines) {
            const page::Box* b = boxOf(l);
            ASSERT_NE(b, nullptr) << l.text.toStdString() << " stands on no card";
            const double half = (l.bold ? bold : plain).width(l.text, px) / 2;
            EXPECT_TRUE(l.x - half >= b->x && l.x + half <= b->x + b->w)
                << "\"" << l.text.toStdString() << "\" runs past its card's edge";
        }
        // The card that shows a line of this text, checked to be one card
        // only. A name too long for its card may stand shortened with an
        // ellipsis, its first letters kept.
        auto shows = [](const QString& line, const QString& text) {
            return line == text
                   || (line.endsWith(QChar(0x2026)) && line.size() > 3 && text.startsWith(line.chopped(1)));
        };
        auto cardOf = [&](const QString& text) -> const page::Box* {
            const page::Box* found = nullptr;
            for (const CardLine& l : lines)
                if (shows(l.text, text)) {
                    EXPECT_EQ(found, nullptr) << text.toStdString() << " on two cards";
                    found = boxOf(l);
                }
            return found;
        };
        const page::Box* rootCard = cardOf(QStringLiteral("Jonas"));
        ASSERT_NE(rootCard, nullptr);
        // Each partner's name whole on a card of the root's group; the one
        // beside the root names the chart.
        const Partner* beside = nullptr;
        for (const Partner& p : partners) {
            SCOPED_TRACE(p.surname.toStdString());
            const page::Box* card = cardOf(p.surname);
            ASSERT_NE(card, nullptr) << "the surname is not on a card";
            // Only a name wider than the card at its widest is shortened.
            if (!p.surname.contains(QLatin1Char('-'))) {
                EXPECT_TRUE(std::ranges::any_of(lines, [&](const CardLine& l) { return l.text == p.surname; }))
                    << "the surname is not whole";
            }
            EXPECT_EQ(cardOf(p.given), card) << "the given name is not on the surname's card";
            EXPECT_EQ(card->group, rootCard->group);
            if (card->y == rootCard->y)
                beside = &p;
            // Its family's line reaches the partner's card at its middle.
            const double mid = card->y + card->h / 2;
            const double edge = man ? card->x : card->x + card->w;
            const bool joined = std::ranges::any_of(
                linePieces(html, QStringLiteral("lineBeetwenPart")), [&](const Piece& piece) {
                    return (std::abs(piece.b.x() - edge) <= 1 && std::abs(piece.b.y() - mid) <= 1)
                           || (std::abs(piece.a.x() - edge) <= 1 && std::abs(piece.a.y() - mid) <= 1);
                });
            EXPECT_TRUE(joined) << "no partner line reaches the card";
            // Each child's line runs from the child's card to a point of
            // the gap between the root and this partner, at this partner's height.
            for (const QString& kid : p.kids) {
                const page::Box* kidCard = cardOf(kid);
                ASSERT_NE(kidCard, nullptr) << kid.toStdString();
                const auto ends = page::pathEnds(html, QStringLiteral("lineTree"));
                const bool toFamily = std::ranges::any_of(ends, [&](const auto& e) {
                    for (const auto& [from, to] : {std::pair{e.first, e.second}, std::pair{e.second, e.first}})
                        if (kidCard->contains(from.x(), from.y()) && std::abs(to.y() - mid) <= 1
                            && to.x() > std::min(rootCard->x, card->x) + rootCard->w
                            && to.x() < std::max(rootCard->x, card->x))
                            return true;
                    return false;
                });
                EXPECT_TRUE(toFamily) << kid.toStdString() << " is not joined to its own family's line";
            }
        }
        ASSERT_NE(beside, nullptr) << "no partner beside the root";
        const QString title = tab.DisplayName;
        EXPECT_TRUE(title.contains(beside->given + QLatin1Char(' ') + beside->surname)) << title.toStdString();
        EXPECT_TRUE(title.startsWith(man ? QString(QStringLiteral("Jonas ") + rootSurname)
                                         : QString(beside->given + QLatin1Char(' '))))
            << title.toStdString();
        for (const Partner& p : partners) {
            if (&p != beside) {
                EXPECT_FALSE(title.contains(p.surname)) << title.toStdString();
            }
        }

        // No line of the chart runs through a card.
        for (const QString& cls : {QStringLiteral("lineTree"), QStringLiteral("lineBeetwenPart"),
                                   QStringLiteral("lineBeetwenPartNoReg")})
            for (const Piece& piece : linePieces(html, cls))
                for (const page::Box& b : boxes)
                    EXPECT_FALSE(runsThrough(piece, b))
                        << cls.toStdString() << " from (" << piece.a.x() << ", " << piece.a.y() << ") to ("
                        << piece.b.x() << ", " << piece.b.y() << ") runs through the card at (" << b.x << ", "
                        << b.y << ")";
    }
}

} // namespace kl::test
