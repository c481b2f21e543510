/*
 * Runs repeated lookups through prepared statements cached by their SQL text, returning copied
 * values. Callers with the same SQL share one statement, which is reset and cleared of bindings at
 * each request, so its rows must be read out before the next request.
 */
#include "database/datasets/CalcLookups.h"

#include "platform/db/Statement.h"

namespace kl::datasets {

db::Statement& CalcLookups::statement(const QString& sql)
{
    // Statements prepared under another connection generation are dropped before any is reused.
    if (generation_ != connection_.generation()) {
        statements_.clear();
        generation_ = connection_.generation();
    }
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.insert(sql, std::make_shared<db::Statement>(connection_, sql));
    db::Statement& st = *it.value();
    st.reset();
    st.clearBindings();
    return st;
}

std::vector<QVariant> CalcLookups::firstRow(const QString& sql, const db::Params& params)
{
    db::Statement& st = statement(sql);
    st.bindAll(params);
    std::vector<QVariant> row;
    if (st.step()) {
        for (int i = 0; i < st.columnCount(); ++i)
            row.push_back(st.value(i));
    }
    // Resetting at once keeps the cached statement from holding its read open after the first row.
    st.reset();
    return row;
}

std::vector<std::vector<QVariant>> CalcLookups::allRows(const QString& sql, const db::Params& params)
{
    db::Statement& st = statement(sql);
    st.bindAll(params);
    std::vector<std::vector<QVariant>> rows;
    while (st.step()) {
        std::vector<QVariant> row;
        for (int i = 0; i < st.columnCount(); ++i)
            row.push_back(st.value(i));
        rows.push_back(std::move(row));
    }
    st.reset();
    return rows;
}

void CalcLookups::clear()
{
    statements_.clear();
}

} // namespace kl::datasets
