#pragma once

#include <QList>
#include <QString>

class QAbstractItemModel;
class QAbstractItemView;
class QWidget;

namespace kl {

namespace ui {
struct GridExportResult;
}

// The save dialog of the lists' "Save as": a file and its format ("csv",
// "txt", "xml", "html" or "xlsx", from the extension); an empty path when cancelled.
struct TableFile {
    QString path;
    QString format;
};
TableFile askTableFile(QWidget* parent);

// The columns a tree or table view shows, in their shown order (all `columns`
// when the view is null or has no header over them).
QList<int> shownColumns(const QAbstractItemView* view, int columns);

// Writes every row of a tree model, all levels depth first, through the lists'
// writer (ui::exportGrid): the columns `view` shows, each cell as the tree
// shows it, numbers as numbers and the words of icons and checks
// (ui::exportCell, with `view`'s delegates when given).
ui::GridExportResult exportTreeModel(const QAbstractItemModel* model, const QString& format, const QString& path,
                                     const QAbstractItemView* view = nullptr);

// Tells the user what a finished export left out (cells cut to a spreadsheet
// cell's size); says nothing when all was written.
void reportTableExport(QWidget* parent, const ui::GridExportResult& result);

// "Save as" of a tree: asks for the file, writes it, reports a failure.
void saveTreeAs(QWidget* parent, const QAbstractItemModel* model, const QAbstractItemView* view = nullptr);

} // namespace kl
