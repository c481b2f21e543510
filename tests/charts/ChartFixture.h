#pragma once

#include "charts/engine/ChartContext.h"
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/TemplateRow.h"
#include "charts/export/PageGrabber.h"
#include "database/TdmMain.h"
#include "support/DmTestProject.h"
#include "support/ExampleTree.h"

#include "platform/db/Connection.h"

#include <QDir>
#include <QHash>

#include <climits>
#include <memory>
#include <random>

namespace kl::test {

// A fresh project and master database with a chart context on them: the
// built-in template 76 and the built-in card fields, a tab of the given kind.
class ChartTest : public DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        master.open(makeMaster(tempDir->path()));
        tab.ShowSpouse = true;
        tab.ShowFormerSpouse = true;
        tab.ShowNoOfficialSpouse = true;
        tab.OrderType = 1;
        tab.Scale = 100;
        ctx.project = &conn();
        ctx.master = &master;
        ctx.tab = &tab;
        ctx.random.seed(7);
        ctx.templ = charts::TemplateRow::load(master, 76);
        ctx.cardFields = charts::loadCardFields(master);
    }
    void TearDown() override
    {
        chart.reset();
        master.close();
        DmTestProject::TearDown();
    }

    // Gramps' example tree imported as the project of the chart context;
    // false when no GEDCOM file is named.
    bool importExampleTree()
    {
        const QString ged = exampleTreeGedcom();
        if (ged.isEmpty())
            return false;
        const gedcom::ImportOptions o = exampleTreeImport(ged, master.path(), binDir(), tempDir->path());
        const gedcom::ImportResult imported = gedcom::runGedcomImport(o);
        EXPECT_TRUE(imported.ok) << imported.error.toStdString();
        TdmMain::connectTo(dm->ADOConnection, o.details.file);
        ctx.project = &conn();
        chart.reset();
        return imported.ok;
    }

    // A person by name; `year` 0 leaves the birth date out.
    int person(const QString& name, const char* sex, int year = 0, bool living = true)
    {
        const int id = addPerson(name, QString::fromLatin1(sex), living, year ? QVariant(addDate(year, 5, 1)) : QVariant());
        ids[name] = id;
        return id;
    }
    int family(int man, int woman, int type = 1, bool divorced = false)
    {
        const int f = addFamily(man > 0 ? QVariant(man) : QVariant(), woman > 0 ? QVariant(woman) : QVariant(), type);
        if (divorced)
            exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1 WHERE FAM_ID = ?"), {{{}, f}});
        return f;
    }

    // A person with name parts and date texts (Julian when `julian`).
    int named(const QString& key, const char* sex, const QString& surn, const QString& givn, const QString& midn,
              const QString& birth = {}, const QString& death = {}, bool living = false, bool julian = false)
    {
        const int id = person(key, sex, 0, living);
        exec(QStringLiteral("UPDATE PERS SET SURN = ?, GIVN = ?, MIDN = ? WHERE PERS_ID = ?"),
             {{{}, surn}, {{}, givn}, {{}, midn}, {{}, id}});
        auto date = [this, julian](const QString& text) {
            exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, DATE_STR) VALUES (?, 1, ?)"),
                 {{{}, julian ? 1 : 0}, {{}, text}});
            return static_cast<int>(conn().lastInsertId());
        };
        if (!birth.isEmpty())
            exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, date(birth)}, {{}, id}});
        if (!death.isEmpty())
            exec(QStringLiteral("UPDATE PERS SET DEAD_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, date(death)}, {{}, id}});
        return id;
    }
    // Parents of a child: 0 leaves a partner out.
    void parents(int child, int father, int mother) { addChild(family(father, mother), child); }
    // A complete pedigree of `levels` levels above a root "P1" (levels counted
    // from the root as 1), every person named and dated; returns the root.
    int pedigree(int levels)
    {
        static const char* surnames[] = {"Orlov", "Sokolov", "Volkov", "Lebedev", "Kozlov", "Novikov", "Morozov",
                                         "Pavlov", "Belov", "Frolov", "Gusev", "Titov", "Kuzmin", "Zaitsev",
                                         "Egorov", "Sorokin"};
        static const char* men[] = {"Ivan", "Petr", "Nikolai", "Sergei", "Andrei", "Mikhail", "Fedor", "Pavel"};
        static const char* women[] = {"Anna", "Maria", "Olga", "Elena", "Daria", "Sofia", "Vera", "Irina"};
        const int root = named(QStringLiteral("P1"), "M", QStringLiteral("Orlov"), QStringLiteral("Ivan"),
                               QStringLiteral("Petrovich"), QStringLiteral("12.03.1950"));
        std::vector<std::pair<int, QString>> ring{{root, QStringLiteral("Orlov")}};
        int n = 0;
        for (int level = 2; level <= levels; ++level) {
            std::vector<std::pair<int, QString>> next;
            for (size_t i = 0; i < ring.size(); ++i, ++n) {
                const QString key = QStringLiteral("L%1_%2").arg(level).arg(i);
                const int born = 1950 - 27 * (level - 1) - static_cast<int>(i % 3);
                const QString theirs = QString::fromLatin1(surnames[(n + 5) % 16]);
                const int f = named(key + QLatin1Char('f'), "M", ring[i].second, QString::fromLatin1(men[n % 8]),
                                    QString(), QString::number(born), QString::number(born + 60 + n % 15));
                const int m = named(key + QLatin1Char('m'), "F", theirs + QLatin1Char('a'),
                                    QString::fromLatin1(women[n % 8]), QString(), QString::number(born + 2),
                                    level > 3 ? QString::number(born + 70) : QString(), level <= 3);
                parents(ring[i].first, f, m);
                next.emplace_back(f, ring[i].second);
                next.emplace_back(m, theirs);
            }
            ring = std::move(next);
        }
        return root;
    }

    // Ancestries above `roots`, reaching `generations` levels along the first
    // root's father line and irregular elsewhere: a father known for about
    // half the persons, a mother for fewer, now and then a man met before
    // standing as a father again. Persons are named and dated.
    void irregularAncestry(const std::vector<int>& roots, int generations, std::mt19937& random)
    {
        std::vector<std::pair<int, int>> ring;
        for (const int r : roots)
            ring.emplace_back(r, 0);
        std::vector<int> men;
        int made = 0, spine = roots.front();
        auto someone = [&](const char* sex, int level) {
            const int born = 1990 - 27 * (level + 1), n = ++made;
            return named(QStringLiteral("I%1").arg(n), sex, QStringLiteral("Ancestor%1").arg(n),
                         QString::fromLatin1(*sex == 'M' ? "John" : "Mary"), QString(),
                         QStringLiteral("about %1").arg(born), QString::number(born + 50 + n % 30));
        };
        while (!ring.empty()) {
            const auto [child, level] = ring.back();
            ring.pop_back();
            if (level >= generations)
                continue;
            const bool onSpine = child == spine;
            int f = 0, m = 0;
            if (onSpine || random() % 100 < 55)
                f = !onSpine && !men.empty() && random() % 100 < 5 ? men[random() % men.size()] : someone("M", level);
            if (random() % 100 < 45)
                m = someone("F", level);
            if (f == 0 && m == 0)
                continue;
            if (onSpine)
                spine = f;
            parents(child, f, m);
            if (f > 0)
                men.push_back(f);
            for (const int p : {f, m})
                if (p > 0)
                    ring.emplace_back(p, level + 1);
        }
    }

    // A late second marriage: a man LM who had the daughter LD2 by his first
    // wife LB and, late, the son LS1 by his young second wife LA (whose
    // father is LAF). LS1's son LF married LQ, the granddaughter of his
    // half-sister LD2: their child, the root "LR", has LM for a
    // great-grandfather and a great-great-grandfather. LM stands on the row
    // of the longer line, LA (of the shorter line only) on her own row a row
    // below him, joined to him across the rows, LAF above her: five rows of
    // five generations.
    int lateSecondMarriage()
    {
        const int m = person(QStringLiteral("LM"), "M", 1880), b = person(QStringLiteral("LB"), "F", 1882);
        const int a = person(QStringLiteral("LA"), "F", 1905), af = person(QStringLiteral("LAF"), "M", 1875);
        const int d2 = person(QStringLiteral("LD2"), "F", 1903), ds = person(QStringLiteral("LDS"), "M", 1900);
        const int s1 = person(QStringLiteral("LS1"), "M", 1925), sw = person(QStringLiteral("LSW"), "F", 1927);
        const int t = person(QStringLiteral("LT"), "M", 1925), ts = person(QStringLiteral("LTS"), "F", 1926);
        const int f = person(QStringLiteral("LF"), "M", 1950), q = person(QStringLiteral("LQ"), "F", 1952);
        const int root = person(QStringLiteral("LR"), "M", 1975);
        parents(d2, m, b);
        parents(s1, m, a);
        parents(a, af, 0);
        parents(t, ds, d2);
        parents(f, s1, sw);
        parents(q, t, ts);
        parents(root, f, q);
        return root;
    }

    // A niece who marries her uncle: the root NR's father NF takes as his
    // second wife NW, the daughter of his brother NB and NB's wife NBW; their
    // son NH is NR's half-brother. NF stands where his line puts him, above
    // NR; where the chart draws NB's descendants (kinds 2 and 3), NW stands
    // below her father, a row below her husband's generation, and NH below
    // her: both off their generations' rows, so both marked. Four rows of
    // three generations.
    int nieceMarriesHerUncle()
    {
        const int gf = person(QStringLiteral("NGF"), "M", 1890), gm = person(QStringLiteral("NGM"), "F", 1892);
        const int f = person(QStringLiteral("NF"), "M", 1915), m = person(QStringLiteral("NM"), "F", 1918);
        const int b = person(QStringLiteral("NB"), "M", 1912), bw = person(QStringLiteral("NBW"), "F", 1913);
        const int w = person(QStringLiteral("NW"), "F", 1935), h = person(QStringLiteral("NH"), "M", 1960);
        const int root = person(QStringLiteral("NR"), "M", 1945);
        const int grand = family(gf, gm);
        addChild(grand, f);
        addChild(grand, b);
        parents(root, f, m);
        parents(w, b, bw);
        parents(h, f, w);
        return root;
    }

    // A marriage across generations: the widower XF takes as his second wife
    // XSW, the widow of his grandson XSON (son of XR), and has the son XL by
    // her; XF's other children XB and XS, XB's son XBC and XR's daughter XD
    // fill the rows between the couple. Seen from XR, XF stands two rows
    // above his wife.
    void widowMarriesHerHusbandsGrandfather()
    {
        const int f = person(QStringLiteral("XF"), "M", 1900), m = person(QStringLiteral("XM"), "F", 1902);
        const int r = person(QStringLiteral("XR"), "M", 1925), rw = person(QStringLiteral("XRW"), "F", 1926);
        const int b = person(QStringLiteral("XB"), "M", 1927), bw = person(QStringLiteral("XBW"), "F", 1928);
        const int s = person(QStringLiteral("XS"), "F", 1929);
        const int son = person(QStringLiteral("XSON"), "M", 1950), sw = person(QStringLiteral("XSW"), "F", 1952);
        const int d = person(QStringLiteral("XD"), "F", 1953), bc = person(QStringLiteral("XBC"), "M", 1954);
        const int late = person(QStringLiteral("XL"), "M", 1975), gs = person(QStringLiteral("XGS"), "M", 1976);
        const int fm = family(f, m);
        for (const int c : {r, b, s})
            addChild(fm, c);
        const int rf = family(r, rw);
        addChild(rf, son);
        addChild(rf, d);
        addChild(family(b, bw), bc);
        addChild(family(son, sw), gs);
        addChild(family(f, sw), late);
    }

    charts::PedigreeChart& build(int root, int kind, bool withData = true)
    {
        tab.TreeType = kind;
        tab.PersID = root;
        if (!chart)
            chart = std::make_unique<charts::PedigreeChart>(ctx);
        chart->LoadBranches();
        chart->BuildPedigree(ctx.templ.TEMPL_ID, root, withData);
        return *chart;
    }
    const charts::PersNode* card(const QString& name) const
    {
        return chart ? chart->tables().pers(ids.value(name)) : nullptr;
    }
    QString term(const QString& name) const
    {
        const charts::PersNode* n = card(name);
        return n ? n->RELATION : QStringLiteral("<no card>");
    }
    // The page's drawing as the browser draws it: the whole chart at
    // `scale`, or with `crop` that part of it at full size.
    void saveDrawing(const QString& name, double scale, QRect crop = {})
    {
        chart->RenderPedigree(ctx.templ.TEMPL_ID);
        const QString page = chart->PageLines.join(QStringLiteral("\r\n"));
        const qsizetype from = page.indexOf(QStringLiteral("<svg")), to = page.lastIndexOf(QStringLiteral("</svg>"));
        ASSERT_GE(from, 0);
        ASSERT_GT(to, from);
        charts::PageGrabber grabber;
        QString error;
        ASSERT_TRUE(grabber.load(page.mid(from, to + 6 - from), tab.Folder, &error)) << error.toStdString();
        const QRect area = crop.isEmpty() ? QRect(QPoint(0, 0), grabber.drawingSize()) : crop;
        const QImage image = grabber.draw(area, scale, &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        const QString shots = binDir() + QStringLiteral("../screenshots/");
        QDir().mkpath(shots);
        EXPECT_TRUE(image.save(shots + name));
    }

    db::Connection master;
    charts::TTabData tab;
    charts::ChartContext ctx;
    std::unique_ptr<charts::PedigreeChart> chart;
    QHash<QString, int> ids;
};

// Charts drawn whole (no folded cards), their stock card pictures written
// into the tab's folder, as the placement tests read them.
class WholeChartTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        ctx.foldCardsFrom = INT_MAX;
        tab.Folder = QDir(tempDir->path()).filePath(QStringLiteral("tab"));
        QDir().mkpath(tab.Folder);
    }
};

// Three generations around a root R: grandparents GF and GM (children F and
// the uncle U); F and M (R and the brother B), F's second wife W2 (the
// half-brother HB); M's second husband H2 (the maternal half-brother MB); the
// children BC of B and HBC of HB; R's wife RW (parents RWF, RWM) with the son S
// and daughter D; S's son GS, whose wife GSW has the parents GSWF and GSWM.
class FamilyChartTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        const int gf = person(QStringLiteral("GF"), "M", 1900), gm = person(QStringLiteral("GM"), "F", 1902);
        const int f = person(QStringLiteral("F"), "M", 1925), u = person(QStringLiteral("U"), "M", 1927);
        const int m = person(QStringLiteral("M"), "F", 1928), w2 = person(QStringLiteral("W2"), "F", 1930);
        const int h2 = person(QStringLiteral("H2"), "M", 1926);
        const int r = person(QStringLiteral("R"), "M", 1950), b = person(QStringLiteral("B"), "M", 1952);
        const int hb = person(QStringLiteral("HB"), "M", 1960), mb = person(QStringLiteral("MB"), "M", 1962);
        const int bw = person(QStringLiteral("BW"), "F", 1953), bc = person(QStringLiteral("BC"), "M", 1980);
        const int hbw = person(QStringLiteral("HBW"), "F", 1961), hbc = person(QStringLiteral("HBC"), "F", 1985);
        const int rw = person(QStringLiteral("RW"), "F", 1951), rwf = person(QStringLiteral("RWF"), "M", 1920);
        const int rwm = person(QStringLiteral("RWM"), "F", 1922);
        const int s = person(QStringLiteral("S"), "M", 1975), d = person(QStringLiteral("D"), "F", 1977);
        const int sw = person(QStringLiteral("SW"), "F", 1976), gs = person(QStringLiteral("GS"), "M", 2000);
        const int gsw = person(QStringLiteral("GSW"), "F", 2001), gswf = person(QStringLiteral("GSWF"), "M", 1970);
        const int gswm = person(QStringLiteral("GSWM"), "F", 1971);
        const int grand = family(gf, gm);
        addChild(grand, f);
        addChild(grand, u);
        const int fm = family(f, m);
        addChild(fm, r);
        addChild(fm, b);
        addChild(family(f, w2), hb);
        addChild(family(h2, m), mb);
        addChild(family(b, bw), bc);
        addChild(family(hb, hbw), hbc);
        const int rf = family(r, rw);
        addChild(rf, s);
        addChild(rf, d);
        addChild(family(rwf, rwm), rw);
        addChild(family(s, sw), gs);
        family(gs, gsw);
        addChild(family(gswf, gswm), gsw);
    }
};

} // namespace kl::test
