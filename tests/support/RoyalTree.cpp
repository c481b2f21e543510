/*
 * Generates a dynastic tree from a seed and writes it to the DATES, PERS, FAM and CHILD tables.
 * Builder inserts the rows and mirrors births, parents and marriages in hashes, so questions of
 * kinship need no queries. appendRoyalTree works generation by generation: the families in
 * `current` get children, the children are shuffled and married, and the new families become the
 * next `current`. The random choices share one generator, so adding, dropping or moving a draw
 * changes what is generated after it for the same seed.
 */
#include "support/RoyalTree.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <random>

namespace kl::test {

namespace {

// Persons and families are known by the row ids the database hands out, so the tree can be added
// to a project that already holds people. The hashes know only those made here.
class Builder {
public:
    Builder(db::Connection& conn, unsigned seed) : conn_(conn), random_(seed) {}

    int person(bool male, int gen)
    {
        // Generations lie 25 years apart with a spread of 0 to 7 years: generation 2 is born from
        // 1050 to 1057.
        const int year = 1000 + 25 * gen + static_cast<int>(random_() % 8);
        conn_.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) "
                                  "VALUES (0, 1, 1, 1, 6, ?, ?)"),
                   {{{}, year}, {{}, QString::number(year)}});
        // Has to be read before the next INSERT replaces it.
        const qint64 date = conn_.lastInsertId();
        static const char* men[] = {"Albrecht", "Bernhard", "Casimir", "Dietrich", "Ernst", "Friedrich",
                                    "Georg",    "Heinrich", "Ludwig",  "Maximilian"};
        static const char* women[] = {"Adelheid", "Beatrix", "Charlotte", "Dorothea", "Elisabeth", "Friederike",
                                      "Gisela",   "Hedwig",  "Luise",     "Mathilde"};
        static const char* houses[] = {"Arvenholt", "Brisgau", "Corvelle", "Dornach", "Elmsworth", "Falkenrode",
                                       "Greifmark", "Hohenlind"};
        // The running number picks both names, so a child doesn't inherit the father's surname.
        // The 23rd person, if a man, is "Dietrich Corvelle 23"; the number keeps display names
        // apart when the name pairs repeat.
        const int n = ++made_;
        const QString givn = QString::fromLatin1(male ? men[n % 10] : women[n % 10]);
        const QString surn = QString::fromLatin1(houses[(n / 10) % 8]);
        const QString display = QStringLiteral("%1 %2 %3").arg(givn, surn).arg(n);
        conn_.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE, BIRTH_DATE_ID) "
                                  "VALUES (?, ?, ?, ?, 0, ?)"),
                   {{{}, QString::fromLatin1(male ? "M" : "F")}, {{}, display}, {{}, surn}, {{}, givn}, {{}, date}});
        const int id = static_cast<int>(conn_.lastInsertId());
        male_.insert(id, male);
        return id;
    }
    int family(int man, int woman)
    {
        conn_.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
                   {{{}, man}, {{}, woman}});
        const int f = static_cast<int>(conn_.lastInsertId());
        parents_.insert(f, {man, woman});
        ++marriages_[man];
        ++marriages_[woman];
        return f;
    }
    int childOf(int fam, bool male, int gen)
    {
        const int c = person(male, gen);
        conn_.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
                   {{{}, fam}, {{}, c}});
        birth_.insert(c, fam);
        return c;
    }
    bool isMale(int p) const { return male_.value(p); }
    int marriages(int p) const { return marriages_.value(p); }
    // The differing defaults and the test for > 0 keep two people without a birth family from
    // passing as siblings.
    bool siblings(int a, int b) const { return birth_.value(a, -1) > 0 && birth_.value(a) == birth_.value(b, -2); }
    // The birth families of the person's parents, grandparents and great-grandparents.
    QSet<int> familiesAbove(int p) const
    {
        QSet<int> out;
        std::vector<int> ring{p};
        // Each pass moves the ring up one generation. Pass 0 skips the person's own birth family,
        // pass 1 takes those of the parents and pass 2 those of the grandparents, so second
        // cousins, who share great-grandparents, still meet in cousins().
        for (int up = 0; up < 3; ++up) {
            std::vector<int> next;
            for (const int q : ring)
                if (const int f = birth_.value(q, -1); f > 0) {
                    if (up > 0)
                        out.insert(f);
                    next.push_back(parents_.value(f).first);
                    next.push_back(parents_.value(f).second);
                }
            ring = std::move(next);
        }
        return out;
    }
    bool cousins(int a, int b) const { return !siblings(a, b) && familiesAbove(a).intersects(familiesAbove(b)); }
    // Whether `woman` is a child of one of `man`'s brothers and sisters or cousins.
    bool nieceOf(int woman, int man) const
    {
        const int f = birth_.value(woman, -1);
        // A spouse brought in from outside has no birth family and is nobody's niece.
        if (f <= 0)
            return false;
        for (const int parent : {parents_.value(f).first, parents_.value(f).second})
            if (siblings(parent, man) || cousins(parent, man))
                return true;
        return false;
    }
    // Counts different people, not lines of descent. `seen` stops an ancestor reached along
    // several paths from being counted or walked again; without it the work would multiply with
    // every shared ancestor.
    int ancestors(int p) const
    {
        QSet<int> seen;
        std::vector<int> todo{p};
        while (!todo.empty()) {
            const int q = todo.back();
            todo.pop_back();
            if (const int f = birth_.value(q, -1); f > 0)
                for (const int parent : {parents_.value(f).first, parents_.value(f).second})
                    if (!seen.contains(parent)) {
                        seen.insert(parent);
                        todo.push_back(parent);
                    }
        }
        return static_cast<int>(seen.size());
    }
    unsigned next() { return random_(); }
    std::mt19937& random() { return random_; }
    int made() const { return made_; }

private:
    db::Connection& conn_;
    std::mt19937 random_;
    int made_ = 0;
    QHash<int, bool> male_;
    QHash<int, std::pair<int, int>> parents_; // family -> man, woman
    QHash<int, int> birth_;                   // person -> birth family
    QHash<int, int> marriages_;
};

// The first unmarried woman of `members` that `accept` takes, 0 for none.
template <typename Accept>
int firstWoman(const Builder& b, const std::vector<int>& members, Accept accept)
{
    // family() updates the marriage counts at once, so a woman married a moment ago isn't offered
    // again. The members are shuffled before this is called, which makes the first match a random
    // one.
    for (const int w : members)
        if (!b.isMale(w) && b.marriages(w) == 0 && accept(w))
            return w;
    return 0;
}

} // namespace

RoyalTree appendRoyalTree(db::Connection& conn, const RoyalTreeShape& shape)
{
    // Without one transaction around the whole tree SQLite would commit each INSERT by itself,
    // which is far slower.
    db::Transaction tx(conn);
    Builder b(conn, shape.seed);
    RoyalTree t;
    const int houses = std::max(2, shape.houses);
    const int familiesPerGeneration = 2 * houses;
    std::vector<int> current; // the families whose children make the next generation
    for (int i = 0; i < houses; ++i) {
        const int man = b.person(true, 0);
        if (i == 0)
            t.founder = man;
        current.push_back(b.family(man, b.person(false, 0)));
    }
    std::vector<int> previousMen; // the married men of the generation before
    std::vector<int> last;
    for (int g = 1; g < std::max(2, shape.generations); ++g) {
        // Children: most families have one to three, every fourth a large one.
        std::vector<int> members;
        for (const int f : current) {
            const int count = b.next() % 4 == 0 ? 5 + static_cast<int>(b.next() % 4) : 1 + static_cast<int>(b.next() % 3);
            // The first child is always a son, so each family supplies a man who can marry; no
            // number is drawn for him.
            for (int k = 0; k < count; ++k)
                members.push_back(b.childOf(f, k == 0 || b.next() % 2 == 0, g));
        }
        // The last generation stays unmarried; the root is chosen from it below.
        if (g == shape.generations - 1) {
            last = members;
            break;
        }
        std::shuffle(members.begin(), members.end(), b.random());
        std::vector<int> next, men;
        // Men of the generation before who outlived their wives marry a woman
        // of this one: a niece or a cousin's daughter where there is one.
        for (const int man : previousMen) {
            // About one man in three tries. With 6 houses at most 6 / 2 + 1 = 4 such marriages are
            // made, which leaves room for those within the generation.
            if (b.next() % 3 != 0 || static_cast<int>(next.size()) >= houses / 2 + 1)
                continue;
            int wife = firstWoman(b, members, [&](int w) { return b.nieceOf(w, man); });
            if (!wife)
                wife = firstWoman(b, members, [](int) { return true; });
            if (!wife)
                continue;
            next.push_back(b.family(man, wife));
            t.crossMarriages.emplace_back(man, wife);
        }
        // Marriages within the generation, cousins first where the dice say so.
        for (const int man : members) {
            // With 6 houses the limit is 12, but a second wife is added after this check and a
            // widow's new marriage after the loop, so a generation can reach 14 families.
            if (static_cast<int>(next.size()) >= familiesPerGeneration)
                break;
            if (!b.isMale(man) || b.marriages(man) > 0)
                continue;
            int wife = 0;
            if (b.next() % 3 != 0)
                wife = firstWoman(b, members, [&](int w) { return b.cousins(man, w); });
            if (wife)
                ++t.cousinMarriages;
            else
                wife = firstWoman(b, members, [&](int w) { return !b.siblings(man, w); });
            // A newcomer isn't added to `members`, so the search for a widow below can't pick her.
            if (!wife)
                wife = b.person(false, g);
            next.push_back(b.family(man, wife));
            men.push_back(man);
            // A second wife after the first one's death, with children of her own.
            if (b.next() % 5 == 0)
                next.push_back(b.family(man, b.person(false, g)));
        }
        // A widow marries again: children of both husbands.
        if (g % 3 == 1)
            for (const int w : members)
                if (!b.isMale(w) && b.marriages(w) == 1) {
                    next.push_back(b.family(b.person(true, g), w));
                    if (!t.twiceMarriedWoman)
                        t.twiceMarriedWoman = w;
                    break;
                }
        // Only men born in this generation are carried over, so a man is considered for a younger
        // wife in one generation only.
        previousMen = std::move(men);
        current = std::move(next);
    }
    // Starting at -1 lets even a person without ancestors become the root; on a tie the earlier
    // person stays.
    int most = -1;
    for (const int p : last)
        if (const int n = b.ancestors(p); n > most) {
            most = n;
            t.root = p;
        }
    t.rootAncestors = std::max(0, most);
    t.persons = b.made();
    tx.commit();
    return t;
}

} // namespace kl::test
