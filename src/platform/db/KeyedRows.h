#pragma once

#include "platform/db/Statement.h"

namespace kl::db {

// A statement read once from start to end whose rows come in increasing order
// of one integer column (a person's or a family's id); each key's rows are
// handed out when that key is asked for. Keys must be asked in increasing
// order; rows of keys never asked for are passed over. A NULL key counts as 0.
class KeyedRows {
public:
    KeyedRows(Connection& connection, const QString& sql, int keyColumn = 0)
        : st_(connection, sql), keyColumn_(keyColumn)
    {
        next();
    }

    // Calls row(statement) for every row of `key`, in the statement's order.
    template <class F>
    void forKey(qint64 key, F&& row)
    {
        while (valid_ && key_ < key)
            next();
        while (valid_ && key_ == key) {
            row(static_cast<const Statement&>(st_));
            next();
        }
    }

private:
    void next()
    {
        valid_ = st_.step();
        if (valid_)
            key_ = st_.isNull(keyColumn_) ? 0 : st_.int64(keyColumn_);
    }

    Statement st_;
    int keyColumn_;
    bool valid_ = false;
    qint64 key_ = 0;
};

} // namespace kl::db
