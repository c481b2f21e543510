#pragma once

#include "exchange/copy/CopyRows.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace kl::copy {

// A tree's rows, placed from the top until no row is left: a row whose
// parent is missing or lies in a cycle goes to the top, noted.
struct TreeRow {
    qint64 key;
    std::optional<qint64> parent; // none: not a key
    std::vector<QVariant> values;
};
struct Tree {
    QString table;
    int map;
    qint64 root;       // the seeded root's key (0: the tree has top-level rows instead)
    int parentCol;
    bool perRowTick = false;
    // Places a row under `parent` (a target key, or 0 for the top level); returns its new key.
    std::function<qint64(TreeRow&, qint64 parent)> place;
};

// The parent value of a row beside the root that is no orphan.
inline constexpr qint64 kNoParent = -1;

// Places the rows of `tc` from the top of the tree down through `tree.place`.
void placeTree(CopyRows& copy, TableCopy& tc, Tree& tree);

// The target rows of a tree table for matching, by parent, name and (with
// three parts) type: (key, parent, name[, type]) selected by `sql`.
QHash<QString, qint64> treeIndex(db::Connection& target, const QString& sql, int keyParts);

// The matching key of a row under `parent`.
QString treeKey(qint64 parent, const QVariant& name, std::optional<qint64> third = std::nullopt);

} // namespace kl::copy
