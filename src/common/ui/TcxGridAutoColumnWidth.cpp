/*
 * Switches a table or tree between columns that share its width and columns fitted to their
 * content. The header's resize modes are the sole record of the state: the command reads them,
 * applies the opposite and then sets its check mark to match. Other kinds of view have no header
 * here, so they count as off and are left alone.
 */
#include "common/ui/TcxGridAutoColumnWidth.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

namespace kl {

namespace {

QHeaderView* columnHeader(const QAbstractItemView* view)
{
    if (const auto* t = qobject_cast<const QTableView*>(view))
        return t->horizontalHeader();
    if (const auto* t = qobject_cast<const QTreeView*>(view))
        return t->header();
    return nullptr;
}

void fitColumn(QAbstractItemView* view, int column)
{
    if (auto* t = qobject_cast<QTableView*>(view))
        t->resizeColumnToContents(column);
    else if (auto* t = qobject_cast<QTreeView*>(view))
        t->resizeColumnToContents(column);
}

} // namespace

TcxGridAutoColumnWidth::TcxGridAutoColumnWidth(QAbstractItemView* view, QObject* parent)
    : QAction(QString::fromUtf8("Автоматическая ширина столбцов"), parent ? parent : view), view_(view)
{
    setObjectName(QStringLiteral("TcxGridAutoColumnWidth"));
    setCheckable(true);
    updateChecked();
    // Qt has already flipped the check mark when triggered arrives; execute goes by the header
    // instead and then corrects the mark. setChecked does not emit triggered, so this cannot loop.
    connect(this, &QAction::triggered, this, [this] { execute(); });
}

void TcxGridAutoColumnWidth::execute()
{
    if (!view_)
        return;
    const bool on = !isColumnAutoWidth(view_);
    setColumnAutoWidth(view_, on);
    setChecked(on);
}

void TcxGridAutoColumnWidth::updateChecked()
{
    setChecked(view_ && isColumnAutoWidth(view_));
}

bool TcxGridAutoColumnWidth::isColumnAutoWidth(const QAbstractItemView* view)
{
    const QHeaderView* h = columnHeader(view);
    if (!h || h->count() == 0)
        return false;
    // One column in another mode is enough to count as off.
    for (int i = 0; i < h->count(); ++i)
        if (h->sectionResizeMode(i) != QHeaderView::Stretch)
            return false;
    return true;
}

void TcxGridAutoColumnWidth::restoreColumnAutoWidth(QAbstractItemView* view, bool on)
{
    QHeaderView* h = columnHeader(view);
    if (!h)
        return;
    if (on)
        setColumnAutoWidth(view, true);
    else if (h->count() == 0 || isColumnAutoWidth(view))
        h->setSectionResizeMode(QHeaderView::Interactive);
}

void TcxGridAutoColumnWidth::setColumnAutoWidth(QAbstractItemView* view, bool on)
{
    QHeaderView* h = columnHeader(view);
    if (!h)
        return;
    if (on) {
        // Stretching the last section would override that column's own resize mode.
        h->setStretchLastSection(false);
        h->setSectionResizeMode(QHeaderView::Stretch);
        return;
    }
    h->setSectionResizeMode(QHeaderView::Interactive);
    for (int visual = 0; visual < h->count(); ++visual) {
        const int column = h->logicalIndex(visual);
        if (h->isSectionHidden(column))
            continue;
        fitColumn(view, column);
        // A column fitted to 80 pixels ends at 85.
        h->resizeSection(column, h->sectionSize(column) + 5);
    }
}

} // namespace kl
