// Butterflies whose root's family names no partner, whose root has several
// families, or whose ancestors are reached twice: read back from the page,
// no card lies on another or across the drawing's edge, and every ancestor
// and child keeps its connector.
#include "ChartFitChecks.h"
#include "ChartFixture.h"

#include "charts/engine/butterfly/ButterflyChart.h"

#include <random>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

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
        // Beside a family with a partner, the root's partners are stacked.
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

} // namespace kl::test
