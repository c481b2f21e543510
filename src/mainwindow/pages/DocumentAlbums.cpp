/*
 * Changes the ALBUM and DOC tables for the album tree and brings the display up to date
 * afterwards. Each change of the tree is written by SQL, after which reopenAlbums reads the album
 * query again and the tree is expanded anew. The selected album is the query's current row, which
 * currentAlbumId reads, so a command must take the id and field values before the reopening.
 */
#include "mainwindow/pages/DocumentAlbums.h"

#include "mainwindow/pages/DocumentsPage.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/AlbumTreeView.h"
#include "platform/db/Connection.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/WaitCursor.h"

#include <QSet>

#include <exception>

namespace kl {

// Gives -1 when there is no data module, the query is closed or the table is empty; callers treat
// every value up to 0 as no album.
int DocumentAlbums::currentAlbumId()
{
    db::Query* q = dmMain ? dmMain->qryAlbum : nullptr;
    if (!q || !q->active() || q->isEmpty())
        return -1;
    return q->fieldByName(QStringLiteral("ALBUM_ID")).asInteger();
}

bool DocumentAlbums::locateAlbum(int albumId)
{
    db::Query* q = dmMain->qryAlbum;
    return q->active() && q->locate(QStringLiteral("ALBUM_ID"), albumId);
}

namespace {

// Reads the albums again and puts the query on the given album, or on the first row when the id is
// not positive or no longer found. The controls are disabled meanwhile, so the views do not follow
// the steps in between.
void reopenAlbums(int albumId)
{
    db::Query* q = dmMain->qryAlbum;
    q->disableControls();
    if (q->active())
        q->close();
    q->open();
    if (albumId <= 0 || !q->locate(QStringLiteral("ALBUM_ID"), albumId))
        q->first();
    q->enableControls();
}

} // namespace

void DocumentAlbums::bnNewAlbumClick()
{
    EditorHost& host = mainHooks().editors;
    if (!host.TfmAlbum || !dmMain->ADOConnection.isOpen())
        return;
    QString name, notes;
    int icon = 34;
    if (!host.TfmAlbum(0, name, notes, icon))
        return;
    ui::WaitScope wait;
    db::Connection& c = dmMain->ADOConnection;
    const QVariant max = c.scalar(QStringLiteral("SELECT MAX(SORT_NO) AS MAX_VALUE FROM ALBUM"));
    // The new album goes to the end: an empty table gives 1, a highest number of 7 gives 8.
    const int sortNo = max.isNull() || !max.isValid() ? 1 : static_cast<int>(max.toDouble()) + 1;
    // The new album is a child of the current one (none in an empty table: 0).
    const int parent = qMax(0, currentAlbumId());
    c.exec(QStringLiteral("INSERT INTO ALBUM (PARENT_ID, ALBUM_NAME, NOTES, IMAGE_INDEX, SORT_NO) VALUES (?, ?, ?, ?, ?)"),
           {{QString(), parent}, {QString(), name}, {QString(), notes}, {QString(), icon}, {QString(), sortNo}});
    // The id is fetched so that the reopened query can stand on the new album.
    const int id = dmMain->GetMaxID(QStringLiteral("ALBUM"), QStringLiteral("ALBUM_ID"));
    reopenAlbums(id);
    page_.tlAlbum->expandAll();
    page_.updateCommands();
}

void DocumentAlbums::bnEditAlbumClick()
{
    EditorHost& host = mainHooks().editors;
    const int id = currentAlbumId();
    if (!host.TfmAlbum || id <= 0)
        return;
    db::Query* q = dmMain->qryAlbum;
    QString name = q->fieldByName(QStringLiteral("ALBUM_NAME")).asString();
    QString notes = q->fieldByName(QStringLiteral("NOTES")).asString();
    int icon = q->fieldByName(QStringLiteral("IMAGE_INDEX")).asInteger();
    // The dialog starts from the stored values, and what these variables hold after it is written
    // back. A refusal leaves the row untouched.
    if (!host.TfmAlbum(1, name, notes, icon))
        return;
    ui::WaitScope wait;
    dmMain->ADOConnection.exec(
        QStringLiteral("UPDATE ALBUM SET ALBUM_NAME = ?, NOTES = ?, IMAGE_INDEX = ? WHERE ALBUM_ID = ?"),
        {{QString(), name}, {QString(), notes}, {QString(), icon}, {QString(), id}});
    reopenAlbums(id);
    page_.tlAlbum->expandAll();
}

void DocumentAlbums::bnDelAlbumClick()
{
    const int id = currentAlbumId();
    if (id <= 0)
        return;
    // Album 1 must stay: newDocAlbum in the page's commands falls back to it for documents that
    // have no other album.
    if (id == 1) {
        ui::messageBox(GetUIString(sWarnDelAlbum2), GetUIString(sError), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error);
        return;
    }
    db::Query* q = dmMain->qryAlbum;
    const QString name = q->fieldByName(QStringLiteral("ALBUM_NAME")).asString();
    if (ui::messageBox(text::Format(GetUIString(sWarnDelAlbum), {name}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question)
        != ui::Button::Yes)
        return;
    // The album and those below it, from the loaded rows (integers only).
    const QString ids = albumIdList(*q, id);
    db::Connection& c = dmMain->ADOConnection;
    // One document anywhere in the subtree blocks the deletion, so the first match is enough. The
    // check precedes the delete because removing the albums would leave those documents with an
    // ALBUM_ID that no longer exists.
    if (c.scalar(QStringLiteral("SELECT DOC_ID FROM DOC WHERE ALBUM_ID IN (%1) LIMIT 1").arg(ids)).isValid()) {
        ui::messageBox(GetUIString(sWarnDelAlbum3), GetUIString(sError), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error);
        return;
    }
    try {
        ui::WaitScope wait;
        db::Transaction tr(c);
        c.exec(QStringLiteral("DELETE FROM ALBUM WHERE ALBUM_ID IN (%1)").arg(ids));
        tr.commit();
    } catch (const std::exception& e) {
        ui::messageBox(text::Format(GetUIString(sErrorDelete), {QStringLiteral("\n"), QString::fromUtf8(e.what())}),
                       GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        return;
    }
    // The deleted album cannot be found again; -1 sends the query to its first row.
    reopenAlbums(-1);
    page_.tlAlbum->expandAll();
    page_.updateCommands();
}

void DocumentAlbums::bnAlbumExpandClick(int tag)
{
    // Tag 1 expands, tag 2 collapses, and other tags do nothing.
    if (tag == 1)
        page_.tlAlbum->expandAll();
    else if (tag == 2)
        page_.tlAlbum->collapseAll();
}

void DocumentAlbums::dropDocOnAlbum(int docId, int albumId)
{
    db::Query* q = dmMain->qryDoc;
    if (!q->active() || q->isEmpty() || docId <= 0 || albumId <= 0)
        return;
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE DOC SET ALBUM_ID = ? WHERE DOC_ID = ?"),
                               {{QString(), albumId}, {QString(), docId}});
    // The DOC_ID of the sources query is emptied before dsDocDataChange runs at the end, the same
    // order as after a deletion or a change of the notes.
    dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    dmMain->UpdateNavCounts(q, QStringLiteral("DOC_ID"));
    page_.fillGallery();
    dsDocDataChange(*dmMain);
}

void DocumentAlbums::tlAlbumMoveTo(int albumId, int targetId, bool asChild, bool before)
{
    if (albumId <= 0 || targetId <= 0 || albumId == targetId)
        return;
    db::Query* q = dmMain->qryAlbum;
    // An album never goes below itself.
    const QStringList below = albumIdList(*q, albumId).split(QLatin1Char(','));
    if (below.contains(QString::number(targetId)))
        return;
    db::Connection& c = dmMain->ADOConnection;
    db::Transaction tr(c);
    // Beside the target means below the target's parent, so moving before or after an album can
    // also change the level.
    const QVariant targetParent = c.scalar(QStringLiteral("SELECT PARENT_ID FROM ALBUM WHERE ALBUM_ID = ?"),
                                           {{QString(), targetId}});
    c.exec(QStringLiteral("UPDATE ALBUM SET PARENT_ID = ? WHERE ALBUM_ID = ?"),
           {{QString(), asChild ? QVariant(targetId) : targetParent}, {QString(), albumId}});
    // A move into an album changes only the parent; the album keeps its SORT_NO and takes its
    // place among the new siblings by it.
    if (!asChild) {
        const double targetNo = c.scalar(QStringLiteral("SELECT SORT_NO FROM ALBUM WHERE ALBUM_ID = ?"),
                                         {{QString(), targetId}})
                                    .toDouble();
        // The numbers are whole, so a half step lands between two neighbours. With A 1, B 2 and C
        // 3, moving A before C gives A 2.5, hence the order B, A, C and the new numbers 1, 2, 3.
        c.exec(QStringLiteral("UPDATE ALBUM SET SORT_NO = ? WHERE ALBUM_ID = ?"),
               {{QString(), before ? targetNo - 0.5 : targetNo + 0.5}, {QString(), albumId}});
        // Whole numbers again; equal numbers keep the order of their ids.
        auto read = c.prepare(QStringLiteral("SELECT ALBUM_ID FROM ALBUM ORDER BY SORT_NO, ALBUM_ID"));
        std::vector<int> order;
        while (read->step())
            order.push_back(static_cast<int>(read->int64(0)));
        // The finished read statement is released before the same table is updated.
        read.reset();
        auto write = c.prepare(QStringLiteral("UPDATE ALBUM SET SORT_NO = ? WHERE ALBUM_ID = ?"));
        // The numbering runs through the whole table and not level by level, so siblings may hold
        // 2, 5 and 9; only their order counts.
        for (size_t i = 0; i < order.size(); ++i) {
            write->reset();
            write->bind(1, static_cast<int>(i + 1));
            write->bind(2, order[i]);
            write->execute();
        }
    }
    // Committed before the reopening, so the tree shows the final numbers.
    tr.commit();
    reopenAlbums(albumId);
    page_.tlAlbum->expandAll();
}

} // namespace kl
