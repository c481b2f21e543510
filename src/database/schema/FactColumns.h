#pragma once

#include <QString>

namespace kl {

namespace db {
class Connection;
}

// A personal fact type shown in the persons table keeps a copy of each
// person's value in a PERS column "COL_<FACT_TYPE_ID>". Such a name comes from
// the project file, so it reaches SQL only when it has exactly that form.
bool isFactColumnName(const QString& name);
// The same, and PERS has that column.
bool isFactColumn(db::Connection& project, const QString& name);

} // namespace kl
