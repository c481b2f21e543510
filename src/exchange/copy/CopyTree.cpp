/*
 * Rebuilds a parent-child table in the target and matches tree rows by text keys. placeTree first
 * reads all rows and groups them by source parent, then places them from the top down, so a
 * parent's new key is in the map before its children need it. treeIndex and treeKey join parent,
 * upper-cased name and an optional third part in the same way, so that a source row can be looked
 * up among the target's.
 */
#include "exchange/copy/CopyTree.h"



namespace kl::copy {

void placeTree(CopyRows& copy, TableCopy& tc, Tree& tree)
{
    std::vector<TreeRow> rows;
    QHash<qint64, std::vector<int>> byParent;
    std::vector<int> tops;
    // Rows beside the root with the "no parent" value (an import's
    // places, the album page's top albums) keep it: they are no orphans.
    std::vector<int> detached;
    while (tc.select->step()) {
        if (tree.perRowTick)
            copy.tick();
        else
            copy.checkCancel();
        TreeRow r;
        r.values = copy.readRow(tc, &r.key);
        bool wrong = false;
        const QVariant pv = tree.parentCol >= 0 ? r.values[tree.parentCol] : QVariant();
        r.parent = asKey(pv, &wrong);
        if (tree.root > 0 && r.key == tree.root)
            continue; // the seeded root is the target's own
        const int idx = static_cast<int>(rows.size());
        // A row that fits none of these lists, such as one with an unreadable parent, is still
        // kept in rows and is picked up by the last loop.
        if (tree.root == 0 && !wrong && (!r.parent || *r.parent <= 0))
            tops.push_back(idx);
        else if (tree.root > 0 && !wrong && r.parent && *r.parent == kNoParent)
            detached.push_back(idx);
        else if (r.parent && *r.parent > 0)
            byParent[*r.parent].push_back(idx);
        rows.push_back(std::move(r));
    }
    std::vector<bool> placed(rows.size(), false);
    KeyMap& map = copy.maps_[tree.map];
    std::vector<qint64> queue; // source keys whose children may now be placed
    auto placeOne = [&](int idx, qint64 parent) {
        placed[idx] = true;
        map.keys.insert(rows[idx].key, tree.place(rows[idx], parent));
        queue.push_back(rows[idx].key);
    };
    auto drain = [&] {
        while (!queue.empty()) {
            const qint64 k = queue.back();
            queue.pop_back();
            const auto it = byParent.constFind(k);
            if (it == byParent.constEnd())
                continue;
            const qint64 newParent = map.keys.value(k);
            // A child may already be placed when its parent was part of a cycle, so the check
            // keeps it from being written twice and the loop from running forever.
            for (int child : *it)
                if (!placed[child])
                    placeOne(child, newParent);
        }
    };
    // The root was not read as a row, so its key is queued by hand; its children get the target
    // key that the map holds for it.
    if (tree.root > 0)
        queue.push_back(tree.root);
    for (int idx : tops)
        placeOne(idx, 0);
    for (int idx : detached)
        placeOne(idx, kNoParent);
    drain();
    // Rows left here were not reached from the top. If 5 and 6 name each other as parent, 5 is
    // noted and placed at the top, drain puts 6 under it, and 5 is not placed again.
    for (int idx = 0; idx < static_cast<int>(rows.size()); ++idx) {
        if (placed[idx])
            continue;
        copy.note(tree.table, rows[idx].key, sCopyNoParent);
        placeOne(idx, tree.root > 0 ? map.keys.value(tree.root, tree.root) : 0);
        drain();
    }
}

QHash<QString, qint64> treeIndex(db::Connection& target, const QString& sql, int keyParts)
{
    QHash<QString, qint64> index;
    db::Statement st(target, sql);
    while (st.step()) {
        QStringList parts;
        for (int i = 1; i <= keyParts; ++i)
            parts << (i == 2 ? st.text(i).trimmed().toUpper() : QString::number(st.isNull(i) ? 0 : st.int64(i)));
        const QString k = parts.join(QLatin1Char('\x1f'));
        if (!index.contains(k))
            index.insert(k, st.int64(0));
    }
    return index;
}

QString treeKey(qint64 parent, const QVariant& name, std::optional<qint64> third)
{
    QString k = QString::number(parent) + QLatin1Char('\x1f') + upper(name);
    if (third)
        k += QLatin1Char('\x1f') + QString::number(*third);
    return k;
}

} // namespace kl::copy
