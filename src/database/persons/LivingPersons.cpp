#include "database/persons/LivingPersons.h"

#include "common/dates/DateParse.h"
#include "common/dates/TDateStruct.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QSet>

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

// Persons not caught by the rule above whose birth or some event is dated by
// a text only: a qualified date or a range kept as written ("abt 1850",
// "Abt. 1850", "between 1840 and 1850") is read by its year as a plain date
// is. Such texts are few; each is read once.
QSet<qint64> notLivingByDateText(db::Connection& project, int currentYear, qint64 fromPersId)
{
    const int limit = currentYear - kLongestLife - 1;
    QList<qint64> oldDates;
    {
        db::Statement st(project, QStringLiteral("SELECT DATE_ID, DATE_STR FROM DATES WHERE COALESCE(Y1, -1) <= 0 "
                                                 "AND COALESCE(Y2, -1) <= 0 AND DATE_STR <> ''"));
        while (st.step()) {
            TDateStruct r;
            r.TypedText = st.text(1).left(200);
            ParseDateText(r, 0);
            const int year = r.Y1 > 0 ? r.Y1 : r.Y2;
            if (year >= 1 && year <= limit)
                oldDates << st.int64(0);
        }
    }
    QSet<qint64> out;
    if (oldDates.isEmpty())
        return out;
    db::Statement st(project, QStringLiteral(
                                  "SELECT P.PERS_ID FROM PERS AS P WHERE P.BIRTH_DATE_ID = :date AND P.PERS_ID >= :from "
                                  "AND (P.IS_LIFE IS NULL OR P.IS_LIFE <> 0) UNION SELECT P.PERS_ID FROM PERS_EVEN AS E "
                                  "INNER JOIN PERS AS P ON P.PERS_ID = E.PERS_ID WHERE E.DATE_ID = :date AND P.PERS_ID >= :from "
                                  "AND (P.IS_LIFE IS NULL OR P.IS_LIFE <> 0)"));
    for (const qint64 date : std::as_const(oldDates)) {
        st.bind(QStringLiteral(":date"), date);
        st.bind(QStringLiteral(":from"), fromPersId);
        while (st.step())
            out.insert(st.int64(0));
        st.reset();
    }
    return out;
}

} // namespace

qint64 countNotLiving(db::Connection& project, int currentYear, qint64 fromPersId)
{
    qint64 n = project.scalar(QStringLiteral("SELECT COUNT(*) ") + notLivingPersons(), params(currentYear, fromPersId))
                   .toLongLong();
    // Those the text pass finds, less those the rule above counted already.
    QSet<qint64> byText = notLivingByDateText(project, currentYear, fromPersId);
    if (!byText.isEmpty()) {
        db::Statement st(project, QStringLiteral("SELECT P.PERS_ID ") + notLivingPersons());
        st.bindAll(params(currentYear, fromPersId));
        while (st.step())
            byText.remove(st.int64(0));
    }
    return n + byText.size();
}

qint64 markNotLiving(db::Connection& project, int currentYear, qint64 fromPersId)
{
    const QSet<qint64> byText = notLivingByDateText(project, currentYear, fromPersId);
    qint64 n = project.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID IN (SELECT P.PERS_ID ") + notLivingPersons()
                                + QLatin1Char(')'),
                            params(currentYear, fromPersId));
    for (const qint64 id : byText)
        n += project.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID = ? AND (IS_LIFE IS NULL OR IS_LIFE <> 0)"),
                          {{{}, id}});
    return n;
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
