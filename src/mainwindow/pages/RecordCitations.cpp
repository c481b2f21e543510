#include "mainwindow/pages/RecordCitations.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/HyperLinkItem.h"
#include "platform/ui/RepositoryDelegate.h"
#include "platform/ui/WaitCursor.h"

#include <QTableView>

namespace kl {

namespace {

CitationRow toRow(const HostCitation& v)
{
    return CitationRow{v.sourId, v.page, v.sourText, v.quay};
}

} // namespace

bool RecordCitations::hasRow() const
{
    return dmMain && dataset && dataset->isActive() && !dataset->isEmpty();
}

void RecordCitations::reopen(int key) const
{
    ui::WaitScope wait;
    dataset->close();
    dataset->open();
    if (key < 0 || !dataset->locate(citationKeyField(owner), key))
        dataset->first();
}

bool RecordCitations::add(int ownerId) const
{
    const EditorHost& host = mainHooks().editors;
    if (!dmMain || !dataset || ownerId <= 0 || !host.TfmSourCitat)
        return false;
    HostCitation v;
    v.ownerKind = static_cast<int>(owner);
    v.ownerId = ownerId;
    if (!host.TfmSourCitat(GetUIString(sAddLinkSour), v))
        return false;
    AddCitation(*dmMain, owner, ownerId, toRow(v));
    reopen(-1);
    return true;
}

bool RecordCitations::edit(int ownerId) const
{
    const EditorHost& host = mainHooks().editors;
    if (ownerId <= 0 || !host.TfmSourCitat || !hasRow())
        return false;
    const int id = dataset->fieldByName(citationKeyField(owner)).asInteger();
    HostCitation v;
    const auto sour = dataset->fieldByName(QStringLiteral("SOUR_ID"));
    v.sourId = sour.isNull() ? -1 : sour.asInteger();
    v.sourName = dataset->fieldByName(QStringLiteral("SOUR_NAME")).asString();
    v.page = dataset->fieldByName(QStringLiteral("PAGE")).asString();
    v.sourText = dataset->fieldByName(QStringLiteral("SOUR_TEXT")).asString();
    v.quay = dataset->fieldByName(QStringLiteral("QUAY")).value();
    v.ownerKind = static_cast<int>(owner);
    v.ownerId = ownerId;
    v.citationId = id;
    if (!host.TfmSourCitat(GetUIString(sEditLinkSour), v))
        return false;
    EditCitation(*dmMain, owner, id, ownerId, toRow(v));
    reopen(id);
    return true;
}

bool RecordCitations::remove() const
{
    if (!hasRow())
        return false;
    const int id = dataset->fieldByName(citationKeyField(owner)).asInteger();
    const QString name = dataset->fieldByName(QStringLiteral("SOUR_NAME")).asString();
    if (ui::messageBox(formatText(GetUIString(sWarnPlace8), {name}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No)
        != ui::Button::Yes)
        return false;
    DeleteCitation(*dmMain, owner, id);
    reopen(-1);
    return true;
}

void showCitationLinks(QTableView* grid, int pageColumn, int quayColumn)
{
    if (!dmMain || !grid)
        return;
    grid->setItemDelegateForColumn(pageColumn, new ui::RepositoryDelegate(&dmMain->edrepHyperLinkItem, grid));
    grid->setItemDelegateForColumn(quayColumn, new ui::RepositoryDelegate(&dmMain->edrepSourCitatQuay, grid));
    grid->setMouseTracking(true);
    QObject::connect(grid, &QAbstractItemView::entered, grid, [grid, pageColumn](const QModelIndex& index) {
        const bool link = index.column() == pageColumn
                          && !ui::HyperLinkItem::openableLink(index.data(Qt::DisplayRole).toString()).isEmpty();
        grid->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
    QObject::connect(grid, &QAbstractItemView::viewportEntered, grid,
                     [grid] { grid->viewport()->setCursor(Qt::ArrowCursor); });
}

} // namespace kl
