#pragma once

#include <QString>

namespace kl {

// The SQLite column declaration for a Jet column type as table definitions of
// the program write them: "AUTOINCREMENT PRIMARY KEY", "INTEGER", "LOGICAL
// DEFAULT 0", "TEXT(255)", "MEMO", "DATETIME", "SINGLE", "DECIMAL(7,4)",
// "LONGBINARY" and their synonyms. Yes/no columns never hold NULL and are
// written as 1 and 0; text widths are left to the editors; date-times are ISO
// text. Throws kl::Error for a type it does not know.
QString jetTypeToSqlite(const QString& jetType);

// "NAME declaration", for CREATE TABLE and ALTER TABLE ... ADD COLUMN.
QString jetColumn(const QString& name, const QString& jetType);

} // namespace kl
