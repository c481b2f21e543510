#pragma once
// Whether a chart page puts every ancestor of its root on one of his
// generations' rows, judged from the page as written and the project alone,
// knowing nothing of how the engine placed or numbered its rows.
//
// An ancestor's generations are the numbers of parent steps from the root
// to him along every line of birth families (a person's birth family is his
// first child link of the natural kind); with pedigree collapse he has
// several. The page's rows are the distinct heights of its cards' tops,
// counted from the root's row upward (ancestors stand above the root), so a
// row no card stands on is not counted. An ancestor stands where he should
// when his card's row is one of his generations.

#include "support/ChartRows.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace kl::test {

// Every ancestor of `root` with the numbers of parent steps of its lines.
inline QHash<int, std::set<int>> ancestorGenerations(db::Connection& conn, int root)
{
    QHash<int, int> birthFamily;
    {
        db::Statement st(conn, QStringLiteral("SELECT PERS_ID, FAM_ID FROM CHILD WHERE TYPE_ID = 1 ORDER BY CHILD_ID"));
        while (st.step())
            if (!st.isNull(0) && !st.isNull(1) && !birthFamily.contains(static_cast<int>(st.int64(0))))
                birthFamily.insert(static_cast<int>(st.int64(0)), static_cast<int>(st.int64(1)));
    }
    QHash<int, std::pair<int, int>> parents;
    {
        db::Statement st(conn, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID FROM FAM"));
        while (st.step())
            parents.insert(static_cast<int>(st.int64(0)),
                           {st.isNull(1) ? 0 : static_cast<int>(st.int64(1)), st.isNull(2) ? 0 : static_cast<int>(st.int64(2))});
    }
    QHash<int, std::set<int>> out;
    QSet<int> ring{root};
    // A person who is his own ancestor would make the lines endless.
    for (int steps = 1; !ring.isEmpty() && steps < 1000; ++steps) {
        QSet<int> next;
        for (const int p : std::as_const(ring)) {
            const auto fam = birthFamily.constFind(p);
            if (fam == birthFamily.constEnd())
                continue;
            const std::pair<int, int> couple = parents.value(*fam);
            for (const int q : {couple.first, couple.second})
                if (q > 0) {
                    out[q].insert(steps);
                    next.insert(q);
                }
        }
        ring = next;
    }
    return out;
}

struct AncestorRows {
    int ancestors = 0;   // of the root, in the project
    int drawn = 0;       // of them on the page
    int rows = 0;        // of the page
    QStringList offRows; // "person P (generations a..b) on row r"
};

// The root's ancestors on the page against their generations.
inline AncestorRows ancestorRowsOnPage(db::Connection& conn, const QString& page, int root)
{
    AncestorRows out;
    const QHash<int, std::set<int>> generations = ancestorGenerations(conn, root);
    out.ancestors = static_cast<int>(generations.size());
    const std::vector<PageCard> cards = pageCards(page);
    std::set<long long> tops;
    QHash<int, long long> topOf;
    for (const PageCard& c : cards) {
        const long long y = std::llround(c.y);
        tops.insert(y);
        if (!topOf.contains(c.persId))
            topOf.insert(c.persId, y);
    }
    out.rows = static_cast<int>(tops.size());
    const std::vector<long long> ordered(tops.begin(), tops.end());
    const auto rowOf = [&ordered](long long y) {
        return static_cast<int>(std::lower_bound(ordered.begin(), ordered.end(), y) - ordered.begin());
    };
    if (!topOf.contains(root))
        return out;
    const int rootRow = rowOf(topOf.value(root));
    for (auto it = generations.constBegin(); it != generations.constEnd(); ++it) {
        if (!topOf.contains(it.key()))
            continue;
        ++out.drawn;
        const int row = rootRow - rowOf(topOf.value(it.key()));
        if (!it.value().count(row))
            out.offRows << QStringLiteral("person %1 (generations %2..%3) on row %4")
                               .arg(it.key()).arg(*it.value().begin()).arg(*it.value().rbegin()).arg(row);
    }
    return out;
}

} // namespace kl::test
