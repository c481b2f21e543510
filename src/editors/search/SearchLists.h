#pragma once

#include "editors/search/ShowSearch.h"
#include "platform/db/Connection.h"

#include <QString>

#include <vector>

namespace kl {

// The pick dialog's lists whose rows are chosen by the caller's parameters.

// The persons' columns of the pick dialog, without order or condition.
const QString& personsSelect();
// The persons offered for `param`'s role (a father, a wife...), by name.
QString personsSql(db::Connection& project, const TPersParam& param, bool onlyPers, db::Params& params);
// The same persons' keys in that order, read without SQLite's sorter.
std::vector<qint64> personKeys(db::Connection& project, const TPersParam& param);
// The documents, or only a person's, or only pictures, by name.
QString documentsSql(db::Connection& project, const TPersParam& param, bool onlyPers, db::Params& params);

} // namespace kl
