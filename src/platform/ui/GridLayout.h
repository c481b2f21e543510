#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

// A whole arrangement, by field, as stored.
struct ColumnLayout {
    struct Place {
        int index = -1;  // visual position; -1: not stored
        int width = -1;  // -1: not stored
        bool visible = true;
    };
    QHash<QString, Place> columns;
    GridSort sort;

    // What the header shows now; columns without a field name are left out.
    static ColumnLayout capture(const QHeaderView* header, const QStringList& fields);
    // The stored arrangement; nothing when the key is missing or damaged
    // (a width or position that is no number or out of range, two columns
    // at one position, every column hidden), so that the design stays.
    static std::optional<ColumnLayout> read(const QString& keyPath);
    // Replaces what is stored under the key.
    void write(const QString& keyPath) const;
    // Columns the header lacks are ignored, columns the layout lacks keep
    // their arrangement.
    void apply(QHeaderView* header, const QStringList& fields) const;
};

void saveGridLayout(const QHeaderView* header, const QStringList& fields, const QString& keyPath,
                    const GridSort& sort = {});
// Applies what is stored; columns the grid lacks are ignored, columns the
// store lacks keep their arrangement. False when nothing (or nothing sound)
// is stored.
bool restoreGridLayout(QHeaderView* header, const QStringList& fields, const QString& keyPath,
                       GridSort* sort = nullptr);

// Keeps the column arrangement of a view whose columns come and go (a list
// opened and closed with its record): the stored arrangement is applied
// whenever the header gets its columns, the user's changes are followed, and
// store() writes the last arrangement back. Owned by the header.
class ColumnLayoutKeeper : public QObject {
    Q_OBJECT
public:
    // Attaches once per header; a second call returns the first keeper.
    static ColumnLayoutKeeper* keep(QHeaderView* header, const QString& keyPath,
                                    std::function<QStringList()> fields);
    static ColumnLayoutKeeper* find(const QHeaderView* header);

    const QString& keyPath() const { return key_; }
    // Writes the arrangement; nothing when the view never showed columns and
    // nothing was stored (the stored arrangement is never replaced by none).
    void store();

private:
    ColumnLayoutKeeper(QHeaderView* header, QString keyPath, std::function<QStringList()> fields);
    void apply();
    void capture();

    QPointer<QHeaderView> header_;
    QString key_;
    std::function<QStringList()> fields_;
    std::optional<ColumnLayout> layout_;
    bool live_ = false;
    bool applying_ = false;
};

} // namespace kl::ui
