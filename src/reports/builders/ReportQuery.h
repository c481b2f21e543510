#pragma once

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace kl::db {
class Statement;
}

namespace kl {

// One prepared statement of a report build, read row by row with columns by
// name; a null column reads as the empty text, 0 or false. Prepared once and
// run again with new values, so a loop over many records costs one parse.
class ReportQuery {
public:
    ReportQuery(db::Connection& connection, const QString& sql);
    ~ReportQuery();
    ReportQuery(const ReportQuery&) = delete;
    ReportQuery& operator=(const ReportQuery&) = delete;

    // Runs with the values bound by position and stands on the first row.
    void run(const db::Params& params = {});
    bool hasRow() const { return hasRow_; }
    // Moves to the next row; false after the last one.
    bool next();

    QVariant value(const char* column) const;
    bool isNull(const char* column) const;
    QString text(const char* column) const;
    // The column as page text, escaped for HTML whatever the column's declared
    // type: what a page writer reads by default.
    QString html(const char* column) const;
    // A number column as page text: the number it holds, or "" when it holds
    // anything else (SQLite keeps text in a column declared as a number).
    QString number(const char* column) const;
    int integer(const char* column) const;
    double real(const char* column) const;
    bool boolean(const char* column) const;
    QByteArray blob(const char* column) const;

private:
    int index(const char* column) const;

    std::unique_ptr<db::Statement> statement_;
    QHash<QString, int> columns_;
    bool hasRow_ = false;
};

} // namespace kl
