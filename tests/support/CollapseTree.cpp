/*
 * Generates a family tree with heavy pedigree collapse and writes it row by row into an open
 * project. A builder inserts persons, families and child links and mirrors each link in memory, so
 * that questions of kinship (siblings, cousins, paths to an ancestor) are answered without
 * queries. The generator works downwards: the families of one pass supply the children of the
 * next, fixed marriages are made in set generations, and random ones are added to them. Random
 * numbers come from one seeded engine, so the order of the draws is part of the result.
 */
#include "support/CollapseTree.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <random>

namespace kl::test {

namespace {

// Writes rows and keeps the matching links in memory. The two must move together: a row inserted
// past these methods would be in the project but unknown to the cousin check and the path count.
class Builder {
public:
    Builder(db::Connection& conn, unsigned seed) : conn_(conn), random_(seed) {}

    int person(bool male, int gen, const char* what = "")
    {
        // Generations start 28 years apart and vary by at most 5, so their birth years do not
        // overlap: generation 3 gives 1784 to 1789, generation 4 starts at 1812.
        const int year = 1700 + 28 * gen + static_cast<int>(random_() % 6);
        conn_.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) "
                                  "VALUES (0, 1, 1, 1, 5, ?, ?)"),
                   {{{}, year}, {{}, QString::number(year)}});
        const qint64 date = conn_.lastInsertId();
        static const char* men[] = {"Adam", "Boris", "Carl", "David", "Emil", "Felix", "Gustav", "Hugo"};
        static const char* women[] = {"Alma", "Berta", "Clara", "Dora", "Emma", "Frida", "Greta", "Hanna"};
        static const char* surnames[] = {"Stowik", "Newcomer", "Holm", "Brandt", "Kessler", "Lind", "Moser", "Vogt"};
        // The running number picks the names and ends the surname, which keeps persons of one run
        // apart: number 9, if a man, is Boris Newcomer9 (9 % 8 = 1, 9 / 8 = 1).
        const int n = ++made_;
        const QString givn = QString::fromLatin1(male ? men[n % 8] : women[n % 8]);
        const QString surn = QString::fromLatin1(surnames[(n / 8) % 8]) + QString::number(n);
        QString display = givn + QLatin1Char(' ') + surn;
        if (*what)
            display += QStringLiteral(" (%1)").arg(QString::fromLatin1(what));
        conn_.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE, BIRTH_DATE_ID) "
                                  "VALUES (?, ?, ?, ?, 0, ?)"),
                   {{{}, QString::fromLatin1(male ? "M" : "F")}, {{}, display}, {{}, surn}, {{}, givn}, {{}, date}});
        const int id = static_cast<int>(conn_.lastInsertId());
        male_.insert(id, male);
        return id;
    }
    int family(int man, int woman)
    {
        // An id of zero or less stands for a spouse not recorded and is stored as NULL; parents_
        // keeps the raw value, which the walks up the tree pass over.
        conn_.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
                   {{{}, man > 0 ? QVariant(man) : QVariant()}, {{}, woman > 0 ? QVariant(woman) : QVariant()}});
        const int f = static_cast<int>(conn_.lastInsertId());
        parents_.insert(f, {man, woman});
        married_.insert(man);
        married_.insert(woman);
        return f;
    }
    void child(int fam, int c, int type = 1)
    {
        conn_.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, ?)"),
                   {{{}, fam}, {{}, c}, {{}, type}});
        // A link of another type, such as the adoption's 2, stays out of birth_, so it counts
        // neither for siblings and cousins nor for paths; children_ takes it all the same.
        if (type == 1)
            birth_.insert(c, fam);
        children_[fam].push_back(c);
    }
    int childOf(int fam, bool male, int gen, const char* what = "")
    {
        const int c = person(male, gen, what);
        child(fam, c);
        return c;
    }
    bool isMale(int p) const { return male_.value(p); }
    bool isMarried(int p) const { return married_.contains(p); }
    // Needs a known birth family: two founders or newcomers have none, and the differing defaults
    // never match as equal.
    bool siblings(int a, int b) const { return birth_.value(a, -1) > 0 && birth_.value(a) == birth_.value(b, -2); }
    // Whether the two share a grandparents' family (and are not brother and sister).
    bool cousins(int a, int b) const
    {
        if (siblings(a, b))
            return false;
        const QSet<int> ga = grandFamilies(a);
        for (const int f : grandFamilies(b))
            if (ga.contains(f))
                return true;
        return false;
    }
    unsigned next() { return random_(); }
    std::mt19937& random() { return random_; }
    const std::vector<int>& childrenOf(int fam) const
    {
        // An unknown family gives a shared empty list, so that a reference can be returned either
        // way. A reference into children_ must not be used after another child is added.
        static const std::vector<int> none;
        const auto it = children_.constFind(fam);
        return it == children_.constEnd() ? none : *it;
    }
    // The paths from `p` up to `ancestor` along birth families.
    long long paths(int p, int ancestor, QHash<int, long long>& memo) const
    {
        if (p == ancestor)
            return 1;
        // The memo is keyed by the person alone, so one memo serves one ancestor. A forebear
        // reached by several lines is worked out once.
        if (const auto it = memo.constFind(p); it != memo.constEnd())
            return *it;
        long long n = 0;
        // Adds up both parents' counts: when two grandchildren of the ancestor marry, their child
        // gets 1 + 1 = 2 paths. A person without a birth family ends the climb with 0.
        if (const int f = birth_.value(p, -1); f > 0)
            for (const int parent : {parents_.value(f).first, parents_.value(f).second})
                if (parent > 0)
                    n += paths(parent, ancestor, memo);
        memo.insert(p, n);
        return n;
    }
    int made() const { return made_; }

private:
    QSet<int> grandFamilies(int p) const
    {
        QSet<int> out;
        if (const int f = birth_.value(p, -1); f > 0)
            for (const int parent : {parents_.value(f).first, parents_.value(f).second})
                if (const int g = birth_.value(parent, -1); g > 0)
                    out.insert(g);
        return out;
    }

    db::Connection& conn_;
    std::mt19937 random_;
    int made_ = 0;
    QHash<int, bool> male_;
    QHash<int, std::pair<int, int>> parents_; // family -> man, woman
    QHash<int, int> birth_;                   // person -> birth family
    QHash<int, std::vector<int>> children_;   // family -> children, any link
    QSet<int> married_;
};

} // namespace

// Each person made takes a draw for the birth year, so adding or moving a step changes the random
// part that follows, even for the same seed. To hold all the fixed shapes the tree needs six
// generations: the uncle and niece marry in generation 4, which must not be the last.
CollapseTree appendCollapseTree(db::Connection& conn, const CollapseTreeShape& shape)
{
    db::Transaction tx(conn);
    Builder b(conn, shape.seed);
    CollapseTree t;
    std::vector<int> current; // the families whose children make the next generation
    // Half the marriage limit, but at least four couples: a limit of 8 gives 4, a limit of 20
    // gives 10.
    for (int i = 0; i < std::max(4, shape.familiesPerGeneration / 2); ++i) {
        const int man = b.person(true, 0);
        if (i == 0)
            t.founder = man;
        current.push_back(b.family(man, b.person(false, 0)));
    }
    int dfcA = 0, dfcB = 0, uncleBrotherFam = 0, doubleCousinFam = 0, uncleNieceFam = 0, stepFam = 0, adoptive = 0;
    std::vector<int> last;
    for (int g = 1; g < shape.generations; ++g) {
        std::vector<int> members, next;
        for (const int f : current)
            for (int k = 2 + static_cast<int>(b.next() % 3); k > 0; --k)
                members.push_back(b.childOf(f, b.next() % 2 == 0, g));
        // The last generation gets no marriages; its members are kept as the candidates for the
        // root.
        if (g == shape.generations - 1) {
            last = members;
            break;
        }
        // Indexes are taken modulo the number of families, since a low limit can leave just the
        // two double cousin families: 2, 3 and 4 then become 0, 1 and 0.
        const int n = static_cast<int>(current.size());
        // The persons of the fixed shapes are not put into members, so the random marriages below
        // cannot take them.
        if (g == 1) {
            // Two brothers married to two sisters: their children are double first cousins.
            const int b1 = b.childOf(current[0], true, g), b2 = b.childOf(current[0], true, g);
            const int s1 = b.childOf(current[1 % n], false, g), s2 = b.childOf(current[1 % n], false, g);
            dfcA = b.family(b1, s1);
            dfcB = b.family(b2, s2);
            next.push_back(dfcA);
            next.push_back(dfcB);
        }
        if (g == 2) {
            t.doubleCousinHusband = b.childOf(dfcA, true, g, "double first cousin");
            t.doubleCousinWife = b.childOf(dfcB, false, g, "double first cousin");
            doubleCousinFam = b.family(t.doubleCousinHusband, t.doubleCousinWife);
            next.push_back(doubleCousinFam);
            // A man married to two sisters in turn, children of both.
            t.twoSistersMan = b.childOf(current[2 % n], true, g);
            t.firstSister = b.childOf(current[3 % n], false, g, "first wife");
            t.secondSister = b.childOf(current[3 % n], false, g, "second wife");
            next.push_back(b.family(t.twoSistersMan, t.firstSister));
            next.push_back(b.family(t.twoSistersMan, t.secondSister));
            // A woman's child of her first family, and her second husband.
            const int mother = b.childOf(current[4 % n], false, g);
            stepFam = b.family(-1, mother);
            t.stepFather = b.person(true, g, "stepfather");
            next.push_back(stepFam);
            next.push_back(b.family(t.stepFather, mother));
        }
        if (g == 3) {
            // Two brothers: the younger will marry the elder's daughter.
            const int elder = b.childOf(current[0], true, g);
            // Stays single in this pass, because his bride is born in the next one, from the
            // family made just below.
            t.uncle = b.childOf(current[0], true, g, "uncle");
            uncleBrotherFam = b.family(elder, b.person(false, g));
            next.push_back(uncleBrotherFam);
            // Men with one to four wives, the last of each childless.
            for (int wives = 1; wives <= 4; ++wives) {
                const int man = b.childOf(current[static_cast<size_t>(wives) % current.size()], true, g);
                t.husbands.push_back(man);
                for (int w = 1; w <= wives; ++w) {
                    // With three wives the first has a daughter, the second a son and the third no
                    // child. These families do not go into next, so their lines end there.
                    const int f = b.family(man, b.person(false, g, w == wives ? "childless" : "wife"));
                    if (w < wives)
                        b.childOf(f, w % 2 == 0, g + 1);
                }
            }
        }
        if (g == 4 && uncleBrotherFam) {
            t.niece = b.childOf(uncleBrotherFam, false, g, "niece");
            uncleNieceFam = b.family(t.uncle, t.niece);
            next.push_back(uncleNieceFam);
        }
        // Random marriages within the generation, a third of them between cousins.
        std::shuffle(members.begin(), members.end(), b.random());
        // Counts the random marriages alone; the fixed shapes come on top of the limit.
        int made = 0;
        for (const int man : members) {
            if (made >= shape.familiesPerGeneration)
                break;
            if (!b.isMale(man) || b.isMarried(man))
                continue;
            int wife = 0;
            // One search in three accepts cousins alone; the others take the first free woman who
            // is not a sister. Without a match the wife is a newcomer with no parents.
            const bool cousin = b.next() % 3 == 0;
            for (const int w : members)
                if (!b.isMale(w) && !b.isMarried(w) && !b.siblings(man, w) && (!cousin || b.cousins(man, w))) {
                    wife = w;
                    break;
                }
            if (!wife)
                wife = b.person(false, g);
            else if (b.cousins(man, wife) && !t.cousinHusband) {
                t.cousinHusband = man;
                t.cousinWife = wife;
            }
            next.push_back(b.family(man, wife));
            ++made;
        }
        if (g == 3 && !next.empty()) {
            // A couple that adopted a child of unknown parents.
            adoptive = next.back();
            t.adoptiveFather = conn.scalar(QStringLiteral("SELECT PERS1_ID FROM FAM WHERE FAM_ID = ?"), {{{}, adoptive}}).toInt();
            t.adopted = b.person(true, g + 1, "adopted");
            b.child(adoptive, t.adopted, 2);
        }
        current = std::move(next);
    }
    // The children of the fixed shapes (one is added where the generations ran out).
    auto childOfShape = [&](int fam, bool male, int gen, const char* what) {
        // A family id of zero means the tree ended before that shape was made, and the child stays
        // 0 as well.
        if (fam <= 0)
            return 0;
        const std::vector<int>& kids = b.childrenOf(fam);
        return kids.empty() ? b.childOf(fam, male, gen, what) : kids.front();
    };
    t.doubleCousinChild = childOfShape(doubleCousinFam, true, 3, "");
    t.uncleNieceChild = childOfShape(uncleNieceFam, false, 5, "");
    t.stepChild = childOfShape(stepFam, true, 3, "");
    QHash<int, long long> memo;
    // Paths are counted to the first founder alone. The strict comparison keeps the earliest of
    // equals, and if nobody has a path the first member becomes the root.
    for (const int p : last) {
        const long long n = b.paths(p, t.founder, memo);
        if (n > t.rootPaths) {
            t.rootPaths = n;
            t.root = p;
        }
    }
    if (!t.root && !last.empty())
        t.root = last.front();
    t.persons = b.made();
    tx.commit();
    return t;
}

} // namespace kl::test
