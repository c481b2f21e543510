#pragma once

#include "platform/db/Connection.h"

#include <QString>

#include <functional>
#include <vector>

namespace kl {

// A reason a record may not be deleted: a query (bound values only) that finds
// a row while the record is still referred to, and the warning then shown.
struct DeleteGuard {
    QString sql;
    db::Params params;
    QString warning;
};

// The Delete routine of the record editors. The guards are asked in order; the
// first that finds a row shows its warning (caption "Warning") and nothing is
// deleted. Otherwise `deletes` runs in one transaction under the wait cursor;
// an error rolls it back and is shown (the error report, or "Error delete: %s
// %s" with `errorName` when one is given). True when the record was deleted.
bool deleteWithGuards(const std::vector<DeleteGuard>& guards, const std::function<void()>& deletes,
                      const QString& errorName = {});

} // namespace kl
