#include "database/persons/LivingPersons.h"

#include "platform/db/Connection.h"

#include <QString>

namespace kl {

namespace {

// Death (69), burial (58) and cremation (70) events, and the first year of
// any dated event or of the birth; a date with only its second part (before
// a year) counts by that part. Asked person by person through the indexes on
// PERS_EVEN.PERS_ID and DATES.DATE_ID: a first open of a large project runs
// this before its grid shows, and a union over every event took half a second.
const QString& notLivingPersons()
{
    static const QString sql = QStringLiteral(
        "FROM PERS AS P LEFT JOIN DATES AS B ON B.DATE_ID = P.BIRTH_DATE_ID "
        "WHERE P.PERS_ID >= :from AND (P.IS_LIFE IS NULL OR P.IS_LIFE <> 0) AND ("
        "EXISTS (SELECT 1 FROM PERS_EVEN AS E WHERE E.PERS_ID = P.PERS_ID AND E.EVEN_TYPE_ID IN (69, 58, 70)) "
        "OR EXISTS (SELECT 1 FROM PERS_EVEN AS E INNER JOIN DATES AS D ON D.DATE_ID = E.DATE_ID "
        "WHERE E.PERS_ID = P.PERS_ID AND (CASE WHEN D.Y1 > 0 THEN D.Y1 ELSE D.Y2 END) BETWEEN 1 AND :limit) "
        "OR (CASE WHEN B.Y1 > 0 THEN B.Y1 ELSE B.Y2 END) BETWEEN 1 AND :limit)");
    return sql;
}

db::Params params(int currentYear, qint64 fromPersId)
{
    return {{QStringLiteral(":from"), fromPersId}, {QStringLiteral(":limit"), currentYear - kLongestLife - 1}};
}

} // namespace

qint64 countNotLiving(db::Connection& project, int currentYear, qint64 fromPersId)
{
    return project
        .scalar(QStringLiteral("SELECT COUNT(*) ") + notLivingPersons(),
                params(currentYear, fromPersId))
        .toLongLong();
}

qint64 markNotLiving(db::Connection& project, int currentYear, qint64 fromPersId)
{
    return project.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID IN (SELECT P.PERS_ID ") + notLivingPersons()
                            + QLatin1Char(')'),
                        params(currentYear, fromPersId));
}

bool livingChecked(db::Connection& project)
{
    return !project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'LIVING_CHECKED'")).isNull();
}

void setLivingChecked(db::Connection& project)
{
    project.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('LIVING_CHECKED', '1')"), {});
}

} // namespace kl
