/*
 * Lets report writers read the rows of one prepared statement by column name. The constructor maps
 * names to positions, run() binds values and steps to the first row, and next() steps on. The
 * readers share hasRow_: without a row they return null, empty or zero values and leave the
 * statement alone.
 */
#include "reports/builders/ReportQuery.h"

#include "platform/core/Error.h"
#include "platform/db/Statement.h"
#include "platform/text/Escape.h"
#include "platform/text/PageValue.h"

namespace kl {

ReportQuery::ReportQuery(db::Connection& connection, const QString& sql)
    : statement_(connection.prepare(sql))
{
    for (int i = 0; i < statement_->columnCount(); ++i) {
        // Callers pass names in upper case, since index() does not convert them. Of two equal
        // names the first column keeps its place.
        const QString name = statement_->columnName(i).toUpper();
        if (!columns_.contains(name))
            columns_.insert(name, i);
    }
}

ReportQuery::~ReportQuery() = default;

void ReportQuery::run(const db::Params& params)
{
    // SQLite refuses new bindings on a statement still being stepped, so the reset comes first.
    statement_->reset();
    statement_->clearBindings();
    statement_->bindAll(params);
    hasRow_ = statement_->step();
}

bool ReportQuery::next()
{
    // A finished SQLite statement would start over if it were stepped again.
    if (hasRow_)
        hasRow_ = statement_->step();
    return hasRow_;
}

int ReportQuery::index(const char* column) const
{
    const auto it = columns_.constFind(QString::fromLatin1(column));
    if (it == columns_.constEnd())
        throw Error(QStringLiteral("Field '%1' not found").arg(QString::fromLatin1(column)));
    return *it;
}

QVariant ReportQuery::value(const char* column) const
{
    return hasRow_ ? statement_->value(index(column)) : QVariant();
}

bool ReportQuery::isNull(const char* column) const
{
    return !hasRow_ || statement_->isNull(index(column));
}

QString ReportQuery::text(const char* column) const
{
    if (isNull(column))
        return {};
    const QVariant v = statement_->value(index(column));
    // Fifteen digits hide binary rounding: 0.1 + 0.2 reads as 0.3.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QString ReportQuery::html(const char* column) const
{
    return kl::text::escapeHtml(text(column));
}

QString ReportQuery::number(const char* column) const
{
    return kl::text::pageNumber(value(column));
}

int ReportQuery::integer(const char* column) const
{
    return isNull(column) ? 0 : static_cast<int>(statement_->int64(index(column)));
}

double ReportQuery::real(const char* column) const
{
    return isNull(column) ? 0.0 : statement_->real(index(column));
}

bool ReportQuery::boolean(const char* column) const
{
    return integer(column) != 0;
}

QByteArray ReportQuery::blob(const char* column) const
{
    return isNull(column) ? QByteArray() : statement_->blob(index(column));
}

} // namespace kl
