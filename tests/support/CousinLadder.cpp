/*
 * Builds a pedigree of intermarrying couples with plain INSERT statements. appendCousinLadder
 * holds the keys of just the two current couples and replaces them generation by generation.
 * addPerson and addFamily return the key of the row they add, and the next rows refer to it, so
 * persons go in before their family and a family before its children.
 */
#include "support/CousinLadder.h"

#include "platform/db/Connection.h"

#include <QString>

#include <utility>

namespace kl::test {

namespace {

// The number runs through the whole ladder: the first son of generation 1 follows four founders
// and is "Lad5 Rung1".
int addPerson(db::Connection& conn, bool male, int gen, int n)
{
    const QString givn = QString::fromLatin1(male ? "Lad" : "Lass") + QString::number(n);
    const QString surn = QStringLiteral("Rung%1").arg(gen);
    const QString display = givn + QLatin1Char(' ') + surn;
    conn.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE) VALUES (?, ?, ?, ?, 0)"),
              {{{}, QString::fromLatin1(male ? "M" : "F")}, {{}, display}, {{}, surn}, {{}, givn}});
    return static_cast<int>(conn.lastInsertId());
}

int addFamily(db::Connection& conn, int man, int woman)
{
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
              {{{}, man}, {{}, woman}});
    return static_cast<int>(conn.lastInsertId());
}

void addChild(db::Connection& conn, int fam, int child)
{
    conn.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, fam}, {{}, child}});
}

} // namespace

CousinLadder appendCousinLadder(db::Connection& conn, int generations)
{
    db::Transaction tx(conn);
    CousinLadder out;
    int n = 0;
    auto person = [&](bool male, int gen) {
        ++out.persons;
        return addPerson(conn, male, gen, ++n);
    };
    out.founder = person(true, 0);
    std::pair<int, int> couples{addFamily(conn, out.founder, person(false, 0)),
                                addFamily(conn, person(true, 0), person(false, 0))};
    // Founders are generation 0, so 3 generations run this twice and give 4 + 2 * 4 + 1 = 13
    // persons; with 1 the root is the founders' own child.
    for (int gen = 1; gen < generations; ++gen) {
        // A son and a daughter of each couple; each son marries the other
        // couple's daughter.
        const int sonA = person(true, gen), daughterA = person(false, gen);
        const int sonB = person(true, gen), daughterB = person(false, gen);
        addChild(conn, couples.first, sonA);
        addChild(conn, couples.first, daughterA);
        addChild(conn, couples.second, sonB);
        addChild(conn, couples.second, daughterB);
        couples = {addFamily(conn, sonA, daughterB), addFamily(conn, sonB, daughterA)};
    }
    out.root = person(true, generations);
    // The second of the last two couples stays childless.
    addChild(conn, couples.first, out.root);
    tx.commit();
    return out;
}

} // namespace kl::test
