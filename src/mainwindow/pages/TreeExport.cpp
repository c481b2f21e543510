/*
 * Saves a tree, such as the one behind a view, as a table file. saveTreeAs asks for the path and
 * format, exportTreeModel flattens the tree into a temporary table model with one row per node,
 * and ui::exportGrid writes that table. Columns follow the view's header, so hidden ones are left
 * out and moved ones keep their shown place. A cancelled dialog ends the run silently, and an
 * exception while writing goes to ShowTrace instead of the cut-cells report.
 */
#include "mainwindow/pages/TreeExport.h"

#include "common/strings/CountedText.h"
#include "common/report/ShowTrace.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridView.h"
#include "platform/ui/WaitCursor.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <utility>
#include <vector>

namespace kl {

TableFile askTableFile(QWidget* parent)
{
    // Title and file types in the interface language.
    const QString filter = GetUIString(sSaveTableFilters);
    TableFile f;
    f.path = ui::dialogs().saveFileName(parent, GetUIString(sSaveTableAs), QString(), filter, QStringLiteral("csv"));
    if (f.path.isEmpty())
        return f;
    // The typed extension decides the format, not the filter picked in the dialog: "list.old.XLSX"
    // gives "xlsx". A missing or unknown extension falls to "csv" below, while the path stays as
    // it was typed.
    f.format = QFileInfo(f.path).suffix().toLower();
    if (f.format == QStringLiteral("htm"))
        f.format = QStringLiteral("html");
    if (f.format != QStringLiteral("txt") && f.format != QStringLiteral("xml") && f.format != QStringLiteral("html")
        && f.format != QStringLiteral("xlsx"))
        f.format = QStringLiteral("csv");
    return f;
}

void reportTableExport(QWidget* parent, const ui::GridExportResult& result)
{
    if (result.cutCells <= 0)
        return;
    ui::messageBox(formatText(countedText(sSaveAsCellsCut, result.cutCells), {QString::number(result.cutCells)}), GetUIString(sWarning),
                   static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::Ok, parent);
}

QList<int> shownColumns(const QAbstractItemView* view, int columns)
{
    const QHeaderView* header = nullptr;
    if (const auto* tree = qobject_cast<const QTreeView*>(view))
        header = tree->header();
    else if (const auto* table = qobject_cast<const QTableView*>(view))
        header = table->horizontalHeader();
    QList<int> out;
    // With no header, or one that counts other columns than the model, the header cannot be mapped
    // to the model, so the columns go out in model order.
    if (!header || header->count() != columns) {
        for (int c = 0; c < columns; ++c)
            out << c;
        return out;
    }
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walking by visual position keeps a dragged order: with column 2 moved to the front of
        // three, the result is 2, 0, 1.
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

ui::GridExportResult exportTreeModel(const QAbstractItemModel* model, const QString& format, const QString& path,
                                     const QAbstractItemView* view)
{
    const QList<int> columns = shownColumns(view, model->columnCount());
    const int count = static_cast<int>(columns.size());
    QStandardItemModel table(0, count);
    for (int c = 0; c < count; ++c)
        table.setHeaderData(c, Qt::Horizontal, model->headerData(columns[c], Qt::Horizontal));
    // Depth first, without recursion: a deep tree cannot exhaust the stack.
    std::vector<QModelIndex> stack;
    // Rows are pushed last to first because the stack hands back the newest entry, so row 0 comes
    // out first. The children below are pushed the same way and come out before the parent's next
    // sibling.
    for (int r = model->rowCount() - 1; r >= 0; --r)
        stack.push_back(model->index(r, 0));
    while (!stack.empty()) {
        const QModelIndex i = stack.back();
        stack.pop_back();
        QList<QStandardItem*> row;
        for (const int c : columns) {
            const ui::ExportCell cell = ui::exportCell(view, i.siblingAtColumn(c));
            auto* item = new QStandardItem;
            item->setData(cell.number ? QVariant(*cell.number) : QVariant(cell.text), Qt::DisplayRole);
            row << item;
        }
        table.appendRow(row);
        for (int r = model->rowCount(i) - 1; r >= 0; --r)
            stack.push_back(model->index(r, 0, i));
    }
    // ui::exportGrid takes a table view, so a view that is not shown carries the flat model.
    QTableView rows;
    rows.setModel(&table);
    return ui::exportGrid(&rows, format, path);
}

void saveTreeAs(QWidget* parent, const QAbstractItemModel* model, const QAbstractItemView* view)
{
    if (!model)
        return;
    const TableFile f = askTableFile(parent);
    if (f.path.isEmpty())
        return;
    ui::GridExportResult result;
    try {
        ui::WaitScope wait;
        result = exportTreeModel(model, f.format, f.path, view);
    } catch (const std::exception& e) {
        ShowTrace(e);
        return;
    }
    reportTableExport(parent, result);
}

} // namespace kl
