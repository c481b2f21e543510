#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace kl::db {
class Connection;
class Statement;
} // namespace kl::db

namespace kl::site {

// A statement read row by row with its columns by name; null reads as 0 or "".
class Rows {
public:
    Rows(db::Connection& connection, const QString& sql);
    ~Rows();
    Rows& bind(int index, const QVariant& value);
    // Starts again from the first row with the bound values.
    Rows& reset();
    bool next();
    QString str(const char* column) const;
    // A number column as page text: the number it holds, or "" when it holds
    // anything else (SQLite keeps text in a column declared as a number).
    QString number(const char* column) const;
    int num(const char* column) const;
    double real(const char* column) const;
    bool flag(const char* column) const;
    bool isNull(const char* column) const;
    QByteArray blob(const char* column) const;

private:
    int col(const char* column) const;
    std::unique_ptr<db::Statement> st_;
    mutable QHash<QByteArray, int> cols_;
};

} // namespace kl::site
