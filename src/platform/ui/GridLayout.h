#pragma once

#include <QString>
#include <QStringList>

class QHeaderView;

namespace kl::ui {

// The arrangement of a table view's columns, kept under a Registry key: one
// sub-key per column named by its field, holding "Index" (visual position),
// "Width" and "Visible", plus "SortField" and "SortOrder" (0 ascending,
// 1 descending) on the key itself. `fields` names the field of each logical
// column of the header.
struct GridSort {
    QString field;          // empty: not sorted
    Qt::SortOrder order = Qt::AscendingOrder;
};

void saveGridLayout(const QHeaderView* header, const QStringList& fields, const QString& keyPath,
                    const GridSort& sort = {});
// Applies what is stored; columns the grid lacks are ignored, columns the
// store lacks keep their arrangement. False when nothing is stored.
bool restoreGridLayout(QHeaderView* header, const QStringList& fields, const QString& keyPath,
                       GridSort* sort = nullptr);

} // namespace kl::ui
