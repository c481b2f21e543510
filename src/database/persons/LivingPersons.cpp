#include "database/persons/LivingPersons.h"

#include "platform/db/Connection.h"

#include <QString>

namespace kl {

namespace {

// Death (69), burial (58) and cremation (70) events, and the first year of
// any dated event or of the birth; a date with only its second part (before
// a year) counts by that part.
const QString& notLivingIds()
{
    static const QString sql = QStringLiteral(
        "SELECT E.PERS_ID FROM PERS_EVEN AS E WHERE E.EVEN_TYPE_ID IN (69, 58, 70) AND E.PERS_ID >= :from "
        "UNION SELECT E.PERS_ID FROM PERS_EVEN AS E INNER JOIN DATES AS D ON D.DATE_ID = E.DATE_ID "
        "WHERE E.PERS_ID >= :from AND (CASE WHEN D.Y1 > 0 THEN D.Y1 ELSE D.Y2 END) BETWEEN 1 AND :limit "
        "UNION SELECT P.PERS_ID FROM PERS AS P INNER JOIN DATES AS D ON D.DATE_ID = P.BIRTH_DATE_ID "
        "WHERE P.PERS_ID >= :from AND (CASE WHEN D.Y1 > 0 THEN D.Y1 ELSE D.Y2 END) BETWEEN 1 AND :limit");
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
        .scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE PERS_ID >= :from AND (IS_LIFE IS NULL OR IS_LIFE <> 0) "
                               "AND PERS_ID IN (")
                    + notLivingIds() + QLatin1Char(')'),
                params(currentYear, fromPersId))
        .toLongLong();
}

qint64 markNotLiving(db::Connection& project, int currentYear, qint64 fromPersId)
{
    return project.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID >= :from AND (IS_LIFE IS NULL OR "
                                       "IS_LIFE <> 0) AND PERS_ID IN (")
                            + notLivingIds() + QLatin1Char(')'),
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
