#include "database/persons/LivingPersons.h"

#include "common/dates/DateParse.h"
#include "common/dates/TDateStruct.h"
#include "platform/db/Connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>

#include <QString>

namespace kl {

namespace {

// Death (69), burial (58) and cremation (70) events, and the first year of
// any dated event or of the birth; a date with only its second part (before
// a year) counts by that part, a date kept as its text only ("abt 1850"
// typed before such texts were read, "Abt. 1850" from another program) by
// the year that text reads as a qualified date or a range. Asked person by
// person through the indexes on PERS_EVEN.PERS_ID and DATES.DATE_ID: a first
// open of a large project runs this before its grid shows, and a union over
// every event took half a second.
const QString& notLivingPersons()
{
    static const QString sql = QStringLiteral(
        "FROM PERS AS P LEFT JOIN DATES AS B ON B.DATE_ID = P.BIRTH_DATE_ID "
        "WHERE P.PERS_ID >= :from AND P.PERS_ID <= :to AND (P.IS_LIFE IS NULL OR P.IS_LIFE <> 0) AND ("
        "EXISTS (SELECT 1 FROM PERS_EVEN AS E WHERE E.PERS_ID = P.PERS_ID AND E.EVEN_TYPE_ID IN (69, 58, 70)) "
        "OR EXISTS (SELECT 1 FROM PERS_EVEN AS E INNER JOIN DATES AS D ON D.DATE_ID = E.DATE_ID "
        "WHERE E.PERS_ID = P.PERS_ID AND (CASE WHEN D.Y1 > 0 THEN D.Y1 WHEN D.Y2 > 0 THEN D.Y2 "
        "ELSE KL_DATE_TEXT_YEAR(D.DATE_STR) END) BETWEEN 1 AND :limit) "
        "OR (CASE WHEN B.Y1 > 0 THEN B.Y1 WHEN B.Y2 > 0 THEN B.Y2 ELSE KL_DATE_TEXT_YEAR(B.DATE_STR) END) BETWEEN 1 AND :limit)");
    return sql;
}

// The year a date text reads (the first date's, else the second's), or -1.
void dateTextYear(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!text || !*text) {
        sqlite3_result_int(context, -1);
        return;
    }
    TDateStruct r;
    r.TypedText = QString::fromUtf8(text, std::min(sqlite3_value_bytes(argv[0]), 400));
    ParseDateText(r, 0);
    sqlite3_result_int(context, r.Y1 > 0 ? r.Y1 : r.Y2 > 0 ? r.Y2 : -1);
}

// The rule's own function, on the connection it runs on (asked only for the
// rare dates kept as text); once per open file, as registering a function
// makes SQLite prepare the connection's statements again.
void registerDateTextYear(db::Connection& project)
{
    static const QString key = QStringLiteral("livingDateTextYear");
    const std::shared_ptr<void> held = project.attachment(key);
    if (held && *static_cast<const quint64*>(held.get()) == project.generation())
        return;
    sqlite3_create_function_v2(project.handle(), "KL_DATE_TEXT_YEAR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &dateTextYear, nullptr, nullptr, nullptr);
    project.setAttachment(key, std::make_shared<quint64>(project.generation()));
}

db::Params params(int currentYear, qint64 fromPersId, qint64 toPersId = std::numeric_limits<qint64>::max())
{
    return {{QStringLiteral(":from"), fromPersId},
            {QStringLiteral(":to"), toPersId},
            {QStringLiteral(":limit"), currentYear - kLongestLife - 1}};
}

} // namespace

qint64 countNotLiving(db::Connection& project, int currentYear, qint64 fromPersId)
{
    registerDateTextYear(project);
    return project
        .scalar(QStringLiteral("SELECT COUNT(*) ") + notLivingPersons(),
                params(currentYear, fromPersId))
        .toLongLong();
}

qint64 markNotLiving(db::Connection& project, int currentYear, qint64 fromPersId)
{
    registerDateTextYear(project);
    return project.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID IN (SELECT P.PERS_ID ") + notLivingPersons()
                            + QLatin1Char(')'),
                        params(currentYear, fromPersId));
}

bool markPersonNotLiving(db::Connection& project, qint64 persId, int currentYear)
{
    if (persId < 1)
        return false;
    registerDateTextYear(project);
    return project.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID IN (SELECT P.PERS_ID ") + notLivingPersons()
                            + QLatin1Char(')'),
                        params(currentYear, persId, persId))
           > 0;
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
