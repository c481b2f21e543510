// The documents page's commands: new, edit, delete, view, open, save as,
// slide show, the notes caption and the records of marked areas.
#include "mainwindow/pages/DocumentsCommands.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "common/ui/OpenDocument.h"
#include "mainwindow/pages/RecordDocsPanel.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/documents/DeleteDoc.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/commands/ViewCommands.h"
#include "mainwindow/pages/AlbumTreeView.h"
#include "common/ui/FramedPictureView.h"
#include "mainwindow/pages/DocumentFileAdder.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "platform/core/FolderFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QListView>
#include <QStackedWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace kl {

namespace {

void errorBox(LocRes text)
{
    ui::messageBox(GetUIString(text), GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
}

} // namespace

// Chooses the album for a new document and the person to link it with. On the first tab of
// pcDocView it is the current album and no person (-1). On the others it is album 1 with the
// person of the grid's current row, or else the one shown on the persons page.
int DocumentsCommands::newDocAlbum(int* persId) const
{
    *persId = -1;
    // currentAlbumId gives -1 when there is no album, and the maximum turns that into album 1.
    if (docs_.pcDocView->currentIndex() == 0)
        return qMax(1, docs_.currentAlbumId());
    const QModelIndex i = docs_.grdDocPers->currentIndex();
    // The grid's row number is looked up in the main window's persons model, so both must list the
    // persons in the same order.
    if (i.isValid() && main_.persModel && main_.persModel->isOpen())
        *persId = main_.persModel->keyAt(i.row());
    else if (main_.persPage)
        *persId = main_.persPage->currentId();
    return 1;
}

void DocumentsCommands::bnNewDocClick()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    int persId = -1;
    const int albumId = newDocAlbum(&persId);
    EditorHost& host = mainHooks().editors;
    // Setting 0 takes one file and passes it through the document editor; other values add several
    // files at once without it.
    if (main_.settings.CreateDocView == 0) {
        if (!host.ShowDoc)
            return;
        const QString file = ui::dialogs().openFileName(&main_, GetUIString(sSelectFile), QString(),
                                                        GetUIString(sAllFilesFilter));
        if (file.isEmpty())
            return;
        // Starts as -1 and is handed to the editor; the value it holds afterwards is the document
        // the page goes to.
        int docId = -1;
        if (!host.ShowDoc(0, file, albumId, persId, docId))
            return;
        docs_.refreshDocs(docId);
        return;
    }
    const QStringList files = ui::dialogs().openFileNames(&main_, GetUIString(sSelectFiles), QString(),
                                                          GetUIString(sAllFilesFilter));
    if (files.isEmpty())
        return;
    // The link row is written inside the adder's transaction, so an error there also undoes the
    // added documents. Without a person no row is written.
    const QList<int> ids = addDocumentFilesWithLinks(main_, files, albumId, [persId](int docId) {
        if (persId > 0)
            dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC) VALUES (?, ?, 0)"),
                                       {{QString(), persId}, {QString(), docId}});
    });
    // Empty also after an error, which the adder has already reported, so no second message is
    // needed.
    if (ids.isEmpty())
        return;
    docs_.refreshDocs(ids.first());
}

void DocumentsCommands::bnEditDocClick()
{
    const int docId = docs_.currentId();
    EditorHost& host = mainHooks().editors;
    // The command works only while the documents page is in front, a document is current and an
    // editor is installed.
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0 || !host.ShowDoc)
        return;
    // The editor gets a copy, so docId still names the edited document for the refresh below.
    int id = docId;
    if (!host.ShowDoc(1, QString(), -1, -1, id))
        return;
    docs_.refreshDocs(docId);
    // Follows refreshDocs because the name is read from the query's current row, which must
    // already hold the edited text.
    docs_.dxGalleryControl->updateItem(docId, dmMain->qryDoc->fieldByName(QStringLiteral("DOC_NAME")).asString());
}

void DocumentsCommands::bnDelDocClick()
{
    const int docId = docs_.currentId();
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0)
        return;
    const QString name = dmMain->qryDoc->fieldByName(QStringLiteral("DOC_NAME")).asString();
    if (ui::messageBox(text::Format(GetUIString(sWarnDelDoc), {name}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question)
        != ui::Button::Yes)
        return;
    // The record panels showing this document are refreshed afterwards.
    db::Connection& c = dmMain->ADOConnection;
    // Whether the shown person and family hold this document is asked before the deletion, while
    // their link rows can still be found.
    const int persId = main_.persPage ? main_.persPage->currentId() : -1;
    const int famId = main_.famPage ? main_.famPage->currentId() : -1;
    const bool inPers = persId > 0
        && c.scalar(QStringLiteral("SELECT PERS_DOC_ID FROM PERS_DOC WHERE PERS_ID = ? AND DOC_ID = ?"),
                    {{QString(), persId}, {QString(), docId}}).isValid();
    const bool inFam = famId > 0
        && c.scalar(QStringLiteral("SELECT FAM_DOC_ID FROM FAM_DOC WHERE FAM_ID = ? AND DOC_ID = ?"),
                    {{QString(), famId}, {QString(), docId}}).isValid();
    // When the deletion returns false, neither the list nor the gallery is touched.
    if (!DeleteDoc(docId))
        return;
    ui::WaitScope wait;
    // Taken before the query closes, since the reopened grid no longer knows the old position.
    const int rowPos = docs_.grdDoc->currentIndex().row();
    db::Query* q = dmMain->qryDoc;
    dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    q->disableControls();
    q->close();
    q->open();
    // The row that moved up takes the place of the deleted one. Deleting the last of five rows
    // (position 4) leaves four, and the bound gives 3; without a current row, -1 becomes 0.
    if (q->recordCount() > 0)
        q->moveTo(qBound(0, rowPos, q->recordCount() - 1));
    q->enableControls();
    // Only the deleted item leaves the gallery; the others keep their pictures.
    docs_.dxGalleryControl->removeItem(docId);
    // The gallery marks the document the query now stands on, so this must follow the move above.
    docs_.dxGalleryControl->checkTag(docs_.currentId());
    // Focus and scrolling concern the grid alone, so they are skipped when another tab of pcDoc is
    // shown or no row is left.
    if (docs_.pcDoc->currentIndex() == 0 && q->recordCount() > 0) {
        docs_.grdDoc->setFocus();
        docs_.grdDoc->scrollTo(docs_.grdDoc->model()->index(qBound(0, rowPos, q->recordCount() - 1), 0));
    }
    dsDocDataChange(*dmMain);
    docs_.updateCommands();
    // Only a record that held the document has a panel to bring up to date.
    if (inPers)
        dmMain->UpdateNavCounts(dmMain->qryPersDoc, QStringLiteral("PERS_DOC_ID"));
    if (inFam)
        dmMain->UpdateNavCounts(dmMain->qryFamDoc, QStringLiteral("FAM_DOC_ID"));
}

void DocumentsCommands::bnViewDocClick()
{
    const int docId = docs_.currentId();
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0)
        return;
    // With this setting off, viewing means opening the editor.
    if (!main_.settings.ClickDocView) {
        bnEditDocClick();
        return;
    }
    db::Query* q = dmMain->qryDoc;
    // Files the picture viewer does not take go through the shared document view; its callback
    // refreshes the list with the id it is given.
    if (!isViewerPictureExt(q->fieldByName(QStringLiteral("FILE_EXT")).asString())) {
        viewListedDocument(*q, docId, [this](int id) { docs_.refreshDocs(id); });
        return;
    }
    EditorHost& host = mainHooks().editors;
    // False asks for the plain viewer, where bnSlideShowClick passes true. The list is read again
    // only when the viewer returns true.
    if (host.ShowPreviewImagesQuery && host.ShowPreviewImagesQuery(*q, false))
        docs_.refreshDocs(docId);
}

void DocumentsCommands::bnOpenDocClick()
{
    const int docId = docs_.currentId();
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0)
        return;
    const QString path = dmMain->qryDoc->fieldByName(QStringLiteral("FILE_PATH")).asString();
    // A path outside the project's documents folder is not opened, and no message appears.
    if (!path.isEmpty() && checkInsideFolder(path, mainState().fProjectDocPath) == FileRefusal::None)
        openDocumentFile(path);
}

void DocumentsCommands::bnSaveAsDocCardClick()
{
    const int docId = docs_.currentId();
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0)
        return;
    db::Query* q = dmMain->qryDoc;
    const QString path = q->fieldByName(QStringLiteral("FILE_PATH")).asString();
    // Lower case because the extension goes into the dialog's filter and default suffix: "JPG"
    // gives "Files jpg (*.jpg)|*.jpg".
    const QString ext = q->fieldByName(QStringLiteral("FILE_EXT")).asString().toLower();
    // Saved only from inside the documents folder and never through a link;
    // a refused file is treated as a missing one.
    if (!path.isEmpty() && checkInsideFolder(path, mainState().fProjectDocPath) == FileRefusal::None) {
        const QString target = ui::dialogs().saveFileName(
            &main_, GetUIString(sSaveAs), QFileInfo(path).fileName(),
            QStringLiteral("Files %1 (*.%1)|*.%1").arg(ext), ext);
        // Choosing the document's own file would replace it with itself, so that counts as a
        // cancel. Absolute paths are compared, as the two may be written differently.
        if (target.isEmpty() || QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            return;
        // The save dialog asked nothing: an existing file is replaced.
        if (!copyInsideFolder(path, mainState().fProjectDocPath, target))
            errorBox(sWarnFileNotExist2);
        return;
    }
    // Without a usable file, a picture can still be saved from the image stored in its DOC row.
    // That image is written as JPEG, whatever the document's own extension.
    if (isViewerPictureExt(ext)) {
        const QByteArray thumb = dmMain->ADOConnection
                                     .scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"),
                                             {{QString(), docId}})
                                     .toByteArray();
        if (!thumb.isEmpty()) {
            const QString target = ui::dialogs().saveFileName(&main_, GetUIString(sSaveAs), QString(),
                                                              QStringLiteral("Files Jpeg (*.jpeg)|*.jpeg"),
                                                              QStringLiteral("jpeg"));
            if (target.isEmpty())
                return;
            QFile f(target);
            // A short write counts as a failure too, for instance on a full disk.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(thumb) != thumb.size())
                errorBox(sWarnFileNotExist2);
            return;
        }
    }
    // Reached when there is neither a usable file nor a stored image.
    errorBox(sWarnFileNotExist2);
}

void DocumentsCommands::bnSlideShowClick()
{
    const int docId = docs_.currentId();
    EditorHost& host = mainHooks().editors;
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0 || !host.ShowPreviewImagesQuery)
        return;
    db::Query* q = dmMain->qryDoc;
    const int extCol = q->fieldIndex(QStringLiteral("FILE_EXT"));
    // The current document is tested first; the list is searched only when it is not a picture.
    bool found = isViewerPictureExt(q->fieldByName(QStringLiteral("FILE_EXT")).asString());
    if (!found) {
        // Any PNG, JPG, JPEG or BMP starts the show; other picture kinds do not.
        for (const char* e : {"PNG", "JPG", "JPEG", "BMP"}) {
            // The extension is compared in upper case, so "jpg" and "JPG" both match. The search
            // stops at the first hit, as one picture is enough to start.
            for (int r = 0; r < q->recordCount() && !found; ++r)
                found = q->valueAt(q->storedRow(r), extCol).toString().toUpper() == QLatin1String(e);
            if (found)
                break;
        }
    }
    if (!found) {
        errorBox(sNoImage);
        return;
    }
    // The viewer gets the whole query, so the match found above only decides whether the show
    // starts, not where.
    if (host.ShowPreviewImagesQuery(*q, true))
        docs_.refreshDocs(docId);
}

void DocumentsCommands::lcDocItem4CaptionClick()
{
    const int docId = docs_.currentId();
    EditorHost& host = mainHooks().editors;
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0 || !host.EditNotes)
        return;
    QString text = dmMain->qryDoc->fieldByName(QStringLiteral("NOTES")).asString();
    // Without a true result the query and the counts stay as they are.
    if (!host.EditNotes(3, docId, text))
        return;
    // The same three steps as after dropping a document on an album: empty the sources' DOC_ID,
    // update the counts, then report the data change.
    dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    dmMain->UpdateNavCounts(dmMain->qryDoc, QStringLiteral("DOC_ID"));
    dsDocDataChange(*dmMain);
}

void DocumentsCommands::bnHistoryDocClick()
{
    const EditorHost& host = mainHooks().editors;
    const int docId = docs_.currentId();
    if (!host.ShowHistory || docId <= 0 || !main_.docPageShown())
        return;
    host.ShowHistory(QStringLiteral("DOC_HIST"), docId);
}

// Opens the record behind a clicked frame. The kind decides which table the id belongs to: 1 a
// person, 2 a family, 3 a person's event, 4 a text of the document. Kinds without an installed
// editor do nothing.
void DocumentsCommands::imgPreviewClick(int kind, int id)
{
    if (docs_.currentId() <= 0)
        return;
    EditorHost& host = mainHooks().editors;
    switch (kind) {
    case 1:
        if (host.ShowPers) {
            // Local copies are passed on; what they hold afterwards is not used, and the page is
            // not refreshed.
            int persId = id;
            bool changed = false;
            host.ShowPers(1, QString(), 0, 0, persId, changed);
        }
        break;
    case 2:
        if (host.ShowFam) {
            int famId = id;
            host.ShowFam(1, famId);
        }
        break;
    case 3:
        if (host.ShowEvenPers) {
            // The frame carries only the event's id, while the editor also wants its type, so the
            // type is read from the event's row first.
            const int type = dmMain->ADOConnection
                                 .scalar(QStringLiteral("SELECT EVEN_TYPE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"),
                                         {{QString(), id}})
                                 .toInt();
            int evenId = id;
            host.ShowEvenPers(1, type, 0, evenId, 0, 0);
        }
        break;
    case 4:
        if (host.EditNotes) {
            QString text = dmMain->ADOConnection
                               .scalar(QStringLiteral("SELECT TXT FROM DOC_TXT WHERE DOC_TXT_ID = ?"), {{QString(), id}})
                               .toString();
            // Mode 5: the text is shown read-only.
            host.EditNotes(5, id, text);
        }
        break;
    default:
        break;
    }
}

} // namespace kl
