/*
 * Runs bound SQL for the relationship routines on the connection that dmMain holds, and turns
 * results into QVariant rows and optional ids. The short overloads of firstRow and rows pass
 * project() on to those that take a connection, while firstInt and displayName build on firstRow.
 * The insert helpers write event, role and history rows through exec. Nothing here begins or
 * commits a transaction, so rows that belong together depend on the caller's.
 */
#include "database/relations/RelationSql.h"

#include "database/TdmMain.h"
#include "platform/db/Statement.h"

#include <algorithm>

namespace kl::rel {

db::Connection& project()
{
    return dmMain->ADOConnection;
}

int exec(const QString& sql, const db::Params& params)
{
    return project().exec(sql, params);
}

bool sameValue(const QVariant& stored, const QVariant& now)
{
    // Only a null value or an empty string counts as nothing entered; a number 0 is a real value.
    const bool nowEmpty = now.isNull() || (now.typeId() == QMetaType::QString && now.toString().isEmpty());
    if (stored.isNull())
        return nowEmpty;
    if (nowEmpty)
        return stored.toString().isEmpty();
    // Comparing as text lets a stored integer 5 match a window's "5".
    return stored.toString().trimmed() == now.toString().trimmed();
}

void keepUnchanged(db::Params& values, const std::vector<QVariant>& stored, std::initializer_list<size_t> truths)
{
    // The shorter list sets the end, so values beyond the stored row are written as given.
    for (size_t i = 0; i < values.size() && i < stored.size(); ++i) {
        const bool truth = std::find(truths.begin(), truths.end(), i) != truths.end();
        // Stored 1 and new -1 are both true and count as unchanged; NULL reads as 0, so it equals
        // false.
        const bool same = truth ? (stored[i].toInt() != 0) == (values[i].second.toInt() != 0)
                                : sameValue(stored[i], values[i].second);
        if (same)
            values[i].second = stored[i];
    }
}

std::vector<QVariant> firstRow(const QString& sql, const db::Params& params)
{
    return firstRow(project(), sql, params);
}

std::vector<QVariant> firstRow(db::Connection& c, const QString& sql, const db::Params& params)
{
    db::Statement st(c, sql);
    st.bindAll(params);
    std::vector<QVariant> row;
    // An empty vector means no row was found; a row of NULLs still has its columns.
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i)
            row.push_back(st.value(i));
    return row;
}

std::vector<std::vector<QVariant>> rows(const QString& sql, const db::Params& params)
{
    return rows(project(), sql, params);
}

std::vector<std::vector<QVariant>> rows(db::Connection& c, const QString& sql, const db::Params& params)
{
    db::Statement st(c, sql);
    st.bindAll(params);
    std::vector<std::vector<QVariant>> out;
    while (st.step()) {
        std::vector<QVariant> row;
        for (int i = 0; i < st.columnCount(); ++i)
            row.push_back(st.value(i));
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<int> firstInt(const QString& sql, const db::Params& params)
{
    const auto row = firstRow(sql, params);
    if (row.empty())
        return std::nullopt;
    // A NULL in the first column gives 0, so nullopt is left to mean that there was no row.
    return optionalId(row[0]).value_or(0);
}

QVariant nullable(const std::optional<int>& id)
{
    return id ? QVariant(*id) : QVariant();
}

std::optional<int> optionalId(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

QString displayName(std::optional<int> persId)
{
    // A missing, zero or negative id gives a null string without a query.
    if (!persId || *persId <= 0)
        return {};
    const auto row = firstRow(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, *persId}});
    return row.empty() || row[0].isNull() ? QString() : row[0].toString();
}

int insertEvent(int type, std::optional<int> pers, std::optional<int> pers2, std::optional<int> date,
                std::optional<int> place)
{
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, NOTES, RESN, "
                        "CREATE_DATE) VALUES (?, ?, ?, ?, ?, NULL, NULL, now())"),
         {{{}, type}, {{}, nullable(pers)}, {{}, nullable(pers2)}, {{}, nullable(date)}, {{}, nullable(place)}});
    // The key is asked for after the insert, and both the history row and the caller's role rows
    // depend on it, so no other event may be inserted in between.
    const int key = dmMain->GetMaxID(QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_ID"));
    exec(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"),
         {{{}, key}});
    return key;
}

void insertRole(int persEvenId, int role, int persId)
{
    exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
         {{{}, persEvenId}, {{}, role}, {{}, persId}});
}

void insertFamHist(int famId)
{
    exec(QStringLiteral("INSERT INTO FAM_HIST (FAM_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {{{}, famId}});
}

} // namespace kl::rel
