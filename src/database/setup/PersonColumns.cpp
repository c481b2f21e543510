/*
 * Keeps the fact-type columns of PERS and the stored display names in step with a project's facts
 * and templates. personColumnName derives a column's name from the integer key, and adding,
 * dropping and filling go through it, so they agree on the name. Adding a column leaves it without
 * values; fillPersonColumn copies them from PERS_FACT and needs the column to exist already.
 * RegenerateDisplayNames is independent of these columns and rewrites DISPLAY_NAME from the name
 * fields of PERS.
 */
#include "database/setup/PersonColumns.h"

#include "common/names/DisplayName.h"
#include "database/persons/DisplayNames.h"
#include "database/schema/FactColumns.h"
#include "database/schema/JetTypes.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl {

QString personColumnName(int factTypeId)
{
    return QStringLiteral("COL_%1").arg(factTypeId);
}

QString personColumnJetType(const QString& kind, int size)
{
    // The size counts for these three kinds alone: TEXT with 40 gives "TEXT(40)", while MEMO with
    // 40 gives plain "MEMO".
    if (kind == QLatin1String("TEXT") || kind == QLatin1String("URL") || kind == QLatin1String("LIST"))
        return QStringLiteral("TEXT(%1)").arg(size);
    if (kind == QLatin1String("INTEGER") || kind == QLatin1String("PLACE") || kind == QLatin1String("DATE"))
        return QStringLiteral("INTEGER");
    if (kind == QLatin1String("NUMBER"))
        return QStringLiteral("DECIMAL");
    if (kind == QLatin1String("BOOL"))
        return QStringLiteral("LOGICAL");
    if (kind == QLatin1String("MEMO"))
        return QStringLiteral("MEMO");
    throw Error(QStringLiteral("Unknown fact kind: %1").arg(kind));
}

bool addPersonColumn(db::Connection& project, int factTypeId, const QString& kind)
{
    const QString name = personColumnName(factTypeId);
    if (!isFactColumnName(name))
        throw Error(QStringLiteral("Not a person column: %1").arg(name));
    if (project.columnExists(QStringLiteral("PERS"), name))
        return false;
    // The width passed is 0 whatever the type's size: SQLite does not enforce a text width, and
    // the real size stays in FACT_TYPE.COLUMN_SIZE.
    project.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN ") + jetColumn(name, personColumnJetType(kind, 0)));
    return true;
}

bool dropPersonColumn(db::Connection& project, int factTypeId)
{
    const QString name = personColumnName(factTypeId);
    if (!isFactColumn(project, name))
        return false;
    project.exec(QStringLiteral("ALTER TABLE PERS DROP COLUMN ") + db::quoteIdent(name));
    return true;
}

void fillPersonColumn(db::Connection& project, int factTypeId, const QString& kind)
{
    const QString name = personColumnName(factTypeId);
    if (!isFactColumn(project, name))
        return;
    QString source = QStringLiteral("VALUE_TEXT");
    if (kind == QLatin1String("INTEGER") || kind == QLatin1String("NUMBER") || kind == QLatin1String("PLACE")
        || kind == QLatin1String("DATE") || kind == QLatin1String("BOOL"))
        source = QStringLiteral("VALUE_NUMBER");
    else if (kind == QLatin1String("MEMO"))
        source = QStringLiteral("VALUE_MEMO");
    // The person's first value of the type, found through the index on PERS_ID
    // (the "+" keeps the planner off the type's index, which every row matches).
    QString value = QStringLiteral("(SELECT F.%1 FROM PERS_FACT AS F WHERE F.PERS_FACT_ID = (SELECT MIN(G.PERS_FACT_ID) "
                                   "FROM PERS_FACT AS G WHERE G.PERS_ID = PERS.PERS_ID AND +G.FACT_TYPE_ID = :ID))")
                        .arg(source);
    // For a person without a value the subquery is NULL, "NULL <> 0" is NULL again, and coalesce
    // turns it into 0. A stored 5 becomes 1.
    if (kind == QLatin1String("BOOL"))
        value = QStringLiteral("coalesce(%1 <> 0, 0)").arg(value);
    // There is no WHERE, so old contents are overwritten too: a person without a fact of the type
    // gets NULL, or 0 for BOOL.
    project.exec(QStringLiteral("UPDATE PERS SET %1 = %2").arg(db::quoteIdent(name), value),
                 {{QStringLiteral(":ID"), factTypeId}});
}

int RegenerateDisplayNames(db::Connection& project)
{
    const DisplayNameTemplate bySex[3] = {loadNameTemplate(project, QStringLiteral("M")), loadNameTemplate(project, QStringLiteral("F")),
                                   loadNameTemplate(project, QStringLiteral("N"))};
    db::Transaction tx(project);
    auto read = project.prepare(QStringLiteral(
        "SELECT PERS_ID, SEX, SURN, GIVN, MIDN, MAR_SURN, NPFX, NICK, SPFX, NSFX, ALIA FROM PERS"));
    auto write = project.prepare(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ? WHERE PERS_ID = ?"));
    static const QStringList codes = {QStringLiteral("SURN"), QStringLiteral("GIVN"), QStringLiteral("MIDN"),
                                      QStringLiteral("MAR_SURN"), QStringLiteral("NPFX"), QStringLiteral("NICK"),
                                      QStringLiteral("SPFX"), QStringLiteral("NSFX"), QStringLiteral("ALIA")};
    int count = 0;
    // One hash serves all persons. Each pass overwrites the same nine keys, so nothing of the
    // previous person is left in it.
    QHash<QString, QString> row;
    while (read->step()) {
        const QString sex = read->value(1).toString();
        const DisplayNameTemplate& t = bySex[sex == QLatin1String("M") ? 0 : sex == QLatin1String("F") ? 1 : 2];
        // The codes must stand in the order of the SELECT, after PERS_ID and SEX: codes[3],
        // MAR_SURN, is read from column 5.
        for (int c = 0; c < codes.size(); ++c)
            row.insert(codes[c], read->value(c + 2).toString());
        // A stepped statement has to be reset before SQLite accepts new bindings.
        write->reset();
        write->bind(1, BuildDisplayName(t.items, row, t.mode));
        write->bind(2, read->value(0));
        write->step();
        ++count;
    }
    tx.commit();
    return count;
}

} // namespace kl
