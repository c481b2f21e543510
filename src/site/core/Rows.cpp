/*
 * Wraps one prepared statement so that callers can read a result by column name and type. A caller
 * resets it, binds the parameters, and calls next() until it returns false, reading values only
 * while it stands on a row. NULL turns into an empty string, 0 or false, so callers need isNull()
 * to tell it apart.
 */
#include "site/core/Rows.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Numbers.h"
#include "platform/text/PageValue.h"

namespace kl::site {

Rows::Rows(db::Connection& connection, const QString& sql) : st_(connection.prepare(sql)) {}
Rows::~Rows() = default;

Rows& Rows::bind(int index, const QVariant& value)
{
    st_->bind(index, value);
    return *this;
}

Rows& Rows::reset()
{
    st_->reset();
    return *this;
}

bool Rows::next()
{
    return st_->step();
}

// Finds a column by name regardless of case and remembers its index, so the search runs once per
// spelling. An unknown name throws instead of returning an index.
int Rows::col(const char* column) const
{
    const QByteArray key(column);
    auto it = cols_.constFind(key);
    if (it != cols_.constEnd())
        return *it;
    for (int i = 0; i < st_->columnCount(); ++i)
        if (st_->columnName(i).compare(QLatin1String(column), Qt::CaseInsensitive) == 0) {
            cols_.insert(key, i);
            return i;
        }
    throw Error(QStringLiteral("No column %1 in %2").arg(QLatin1String(column), st_->sql()));
}

QString Rows::str(const char* column) const
{
    const int i = col(column);
    return st_->isNull(i) ? QString() : st_->text(i);
}

QString Rows::number(const char* column) const
{
    return text::pageNumber(st_->value(col(column)));
}

int Rows::num(const char* column) const
{
    const int i = col(column);
    if (st_->isNull(i))
        return 0;
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    if (st_->type(i) == 2 /* SQLITE_FLOAT */)
        return static_cast<int>(text::roundHalfEven(st_->real(i)));
    // Text that is not a whole number gives 0.
    if (st_->type(i) == 3 /* SQLITE_TEXT */)
        return st_->text(i).trimmed().toInt();
    return static_cast<int>(st_->int64(i));
}

double Rows::real(const char* column) const
{
    const int i = col(column);
    return st_->isNull(i) ? 0.0 : st_->real(i);
}

bool Rows::flag(const char* column) const
{
    const int i = col(column);
    if (st_->isNull(i))
        return false;
    // Text counts as true for "true" in any case or a non-zero whole number: " 1 " is true, "yes"
    // is false.
    if (st_->type(i) == 3 /* SQLITE_TEXT */) {
        const QString t = st_->text(i).trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (t.toInt() != 0);
    }
    return st_->real(i) != 0.0;
}

bool Rows::isNull(const char* column) const
{
    const int i = col(column);
    // An empty blob counts as NULL too.
    return st_->isNull(i) || (st_->type(i) == 4 /* SQLITE_BLOB */ && st_->blob(i).isEmpty());
}

QByteArray Rows::blob(const char* column) const
{
    const int i = col(column);
    return st_->isNull(i) ? QByteArray() : st_->blob(i);
}

} // namespace kl::site
