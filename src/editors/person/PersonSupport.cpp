/*
 * Supports the person editor with a duplicate warning dialog, document adding and deleting that
 * belong inside the save's transaction, and refreshes of the shared queries in dmMain, meant to
 * run after the commit.
 */
#include "editors/person/PersonSupport.h"

#include "common/MainState.h"
#include "database/TdmMain.h"
#include "database/documents/DeleteDoc.h"
#include "database/documents/DocumentFiles.h"
#include "platform/core/Error.h"
#include "platform/ui/TaskDialog.h"

namespace kl::person {

ui::Button askDuplicates(QWidget* parent, const QString& caption, const QString& title, const QString& text,
                         const QString& expandCaption, const QString& found)
{
    ui::Task task;
    task.caption = caption;
    task.title = title;
    task.text = text;
    task.buttons = ui::Button::Yes | ui::Button::No | ui::Button::Cancel;
    task.defaultButton = ui::Button::Cancel;
    task.icon = ui::Icon::Warning;
    task.cancellable = true;
    task.expandCaption = expandCaption;
    task.expandedText = found;
    return ui::taskDialog(task, parent);
}

int addDocumentFromDisk(const QString& path)
{
    const QList<int> ids = AddDocumentFiles(QStringList{path}, 1);
    // An empty result has to stop here, because first() on an empty QList is undefined; the
    // exception also keeps the caller from going on without a valid id.
    if (ids.isEmpty())
        throw Error(QStringLiteral("The file could not be added to the documents: %1").arg(path));
    return ids.first();
}

void deleteDocument(int docId)
{
    deleteOpenProjectDocument(docId);
}

namespace {
void refresh(db::Query* dataset, const QString& key)
{
    // A query that is null or not open is skipped, so a refresh never opens a list that was
    // closed.
    if (dataset && dataset->isActive())
        dmMain->UpdateNavCounts(dataset, key);
}
} // namespace

void afterPersonSaved(int persId)
{
    Q_UNUSED(persId);
    if (!dmMain)
        return;
    refresh(dmMain->qryEvenPers, QStringLiteral("PERS_EVEN_ID"));
    refresh(dmMain->qryDoc, QStringLiteral("DOC_ID"));
}

void afterPersonDeleted(int persId)
{
    Q_UNUSED(persId);
    if (!dmMain)
        return;
    refresh(dmMain->qryEvenPers, QStringLiteral("PERS_EVEN_ID"));
    // Families are refreshed only after a delete; afterPersonSaved leaves them alone.
    refresh(dmMain->qryFam, QStringLiteral("FAM_ID"));
    // Favourites bypass refresh() and reopen directly by FAV_ID, so they need the same null and
    // active checks here.
    if (dmMain->qryFavPers && dmMain->qryFavPers->isActive())
        dmMain->qryFavPers->reopen(QStringLiteral("FAV_ID"));
}

} // namespace kl::person
