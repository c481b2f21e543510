// The documents page's commands: new, edit, delete, view, open, save as,
// slide show, the notes caption and the records of marked areas.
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

void DocumentsPage::buildCommands()
{
    auto queued = [this](auto fn) {
        return [this, fn] { QTimer::singleShot(0, this, [this, fn] { fn(this); }); };
    };
    auto wire = [&](const char* name, auto fn) {
        QAction* a = act(QString::fromLatin1(name));
        if (!a) {
            a = new QAction(QString::fromLatin1(name), this);
            a->setObjectName(QString::fromLatin1(name));
            main_.registerAction(a);
        }
        connect(a, &QAction::triggered, this, queued(fn));
        return a;
    };
    wire("bnNewDoc", [](DocumentsPage* p) { p->bnNewDocClick(); });
    wire("bnEditDoc", [](DocumentsPage* p) { p->bnEditDocClick(); });
    wire("bnDelDoc", [](DocumentsPage* p) { p->bnDelDocClick(); });
    wire("bnSlideShow", [](DocumentsPage* p) { p->bnSlideShowClick(); });
    QAction* view = wire("bnViewDoc", [](DocumentsPage* p) { p->bnViewDocClick(); });
    QAction* open = wire("bnOpenDoc", [](DocumentsPage* p) { p->bnOpenDocClick(); });
    QAction* saveCard = wire("bnSaveAsDocCard", [](DocumentsPage* p) { p->bnSaveAsDocCardClick(); });
    QAction* saveAs = wire("bnSaveAsDoc", [](DocumentsPage* p) { p->bnSaveAsDocCardClick(); });
    QAction* refresh = wire("bnRefreshDoc", [](DocumentsPage* p) { p->refreshDocs(-1); });
    QAction* history = wire("bnHistoryDoc", [](DocumentsPage* p) { p->bnHistoryDocClick(); });
    QAction* group = wire("bnDocGroup", [](DocumentsPage* p) { p->bnDocGroupClick(); });
    group->setCheckable(true);
    for (const char* k : {"bnDocShowFoto", "bnDocShowVideo", "bnDocShowDoc"}) {
        QAction* a = wire(k, [](DocumentsPage* p) { p->bnDocShowFotoClick(); });
        a->setCheckable(true);
        a->setChecked(qstrcmp(k, "bnDocShowFoto") == 0);
        kindButtons_ << a;
    }
    auto* texts = new QActionGroup(this);
    const char* const textNames[] = {"bnGalTextNone", "bnGalTextTop", "bnGalTextLeft", "bnGalTextRight",
                                     "bnGalTextBottom"};
    for (int t = 1; t <= 5; ++t) {
        QAction* a = wire(textNames[t - 1], [t](DocumentsPage* p) { p->bnGalTextNoneClick(t); });
        a->setCheckable(true);
        a->setChecked(t == 5);
        texts->addAction(a);
    }
    auto* cols = new QActionGroup(this);
    const char* const colNames[] = {"bnGalColAuto", "bnGalCol3", "bnGalCol4", "bnGalCol5"};
    for (int t = 1; t <= 4; ++t) {
        QAction* a = wire(colNames[t - 1], [t](DocumentsPage* p) { p->bnGalColAutoClick(t); });
        a->setCheckable(true);
        a->setChecked(t == 1);
        if (t > 1)
            a->setText(QString::number(t + 1));
        cols->addAction(a);
    }
    // Albums.
    QAction* newAlbum = wire("bnNewAlbum", [](DocumentsPage* p) { p->bnNewAlbumClick(); });
    QAction* editAlbum = wire("bnEditAlbum", [](DocumentsPage* p) { p->bnEditAlbumClick(); });
    QAction* delAlbum = wire("bnDelAlbum", [](DocumentsPage* p) { p->bnDelAlbumClick(); });
    QAction* expand = wire("bnAlbumExpand", [](DocumentsPage* p) { p->bnAlbumExpandClick(1); });
    QAction* collapse = wire("bnAlbumCollapse", [](DocumentsPage* p) { p->bnAlbumExpandClick(2); });

    pmDoc = new QMenu(dxGalleryControl);
    pmDoc->setObjectName(QStringLiteral("pmDoc"));
    pmDoc->addAction(view);
    pmDoc->addAction(open);
    pmDoc->addSeparator();
    pmDoc->addAction(act(QStringLiteral("bnNewDoc")));
    pmDoc->addAction(act(QStringLiteral("bnEditDoc")));
    pmDoc->addAction(act(QStringLiteral("bnDelDoc")));
    pmDoc->addSeparator();
    pmDoc->addAction(history);
    pmDoc->addAction(refresh);
    pmDoc->addAction(saveAs);
    pmDoc->addSeparator();
    pmDoc->addAction(group);
    QMenu* textMenu = pmDoc->addMenu(commandIcon(QStringLiteral("bnGalTextBottom")), QString());
    textMenu->setObjectName(QStringLiteral("bnGalText"));
    textMenu->addActions(texts->actions());
    QMenu* colMenu = pmDoc->addMenu(commandIcon(QStringLiteral("bnGalColAuto")), QString());
    colMenu->setObjectName(QStringLiteral("bnGalCol"));
    colMenu->addActions(cols->actions());

    pmDocPreview = new QMenu(imgPreview);
    pmDocPreview->setObjectName(QStringLiteral("pmDocPreview"));
    pmDocPreview->addAction(view);
    pmDocPreview->addAction(open);
    pmDocPreview->addAction(act(QStringLiteral("bnEditDoc")));
    if (QAction* print = act(QStringLiteral("bnPrintDoc")))
        pmDocPreview->addAction(print);
    pmDocPreview->addAction(saveCard);
    imgPreview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imgPreview, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmDocPreview->popup(imgPreview->mapToGlobal(p)); });
    // The list's popup (the main window's) is this menu alone: it holds the
    // page's own refresh and save as.
    grdDoc->setProperty(kPageMenuProperty, QVariant::fromValue<QObject*>(pmDoc));
    grdDoc->setProperty(kPageMenuWholeProperty, true);

    pmAlbum = new QMenu(tlAlbum);
    pmAlbum->setObjectName(QStringLiteral("pmAlbum"));
    pmAlbum->addActions({newAlbum, editAlbum, delAlbum});
    pmAlbum->addSeparator();
    pmAlbum->addActions({expand, collapse});
}

int DocumentsPage::newDocAlbum(int* persId) const
{
    *persId = -1;
    if (pcDocView->currentIndex() == 0)
        return qMax(1, currentAlbumId());
    const QModelIndex i = grdDocPers->currentIndex();
    if (i.isValid() && main_.persModel && main_.persModel->isOpen())
        *persId = main_.persModel->keyAt(i.row());
    else if (main_.persPage)
        *persId = main_.persPage->currentId();
    return 1;
}

void DocumentsPage::bnNewDocClick()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    int persId = -1;
    const int albumId = newDocAlbum(&persId);
    EditorHost& host = mainHooks().editors;
    if (main_.settings.CreateDocView == 0) {
        if (!host.ShowDoc)
            return;
        const QString file = ui::dialogs().openFileName(&main_, GetUIString(sSelectFile), QString(),
                                                        GetUIString(sAllFilesFilter));
        if (file.isEmpty())
            return;
        int docId = -1;
        if (!host.ShowDoc(0, file, albumId, persId, docId))
            return;
        refreshDocs(docId);
        return;
    }
    const QStringList files = ui::dialogs().openFileNames(&main_, GetUIString(sSelectFiles), QString(),
                                                          GetUIString(sAllFilesFilter));
    if (files.isEmpty())
        return;
    const QList<int> ids = addDocumentFilesWithLinks(main_, files, albumId, [persId](int docId) {
        if (persId > 0)
            dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC) VALUES (?, ?, 0)"),
                                       {{QString(), persId}, {QString(), docId}});
    });
    if (ids.isEmpty())
        return;
    refreshDocs(ids.first());
}

void DocumentsPage::bnEditDocClick()
{
    const int docId = currentId();
    EditorHost& host = mainHooks().editors;
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0 || !host.ShowDoc)
        return;
    int id = docId;
    if (!host.ShowDoc(1, QString(), -1, -1, id))
        return;
    refreshDocs(docId);
    dxGalleryControl->updateItem(docId, dmMain->qryDoc->fieldByName(QStringLiteral("DOC_NAME")).asString());
}

void DocumentsPage::bnDelDocClick()
{
    const int docId = currentId();
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0)
        return;
    const QString name = dmMain->qryDoc->fieldByName(QStringLiteral("DOC_NAME")).asString();
    if (ui::messageBox(text::Format(GetUIString(sWarnDelDoc), {name}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question)
        != ui::Button::Yes)
        return;
    // The record panels showing this document are refreshed afterwards.
    db::Connection& c = dmMain->ADOConnection;
    const int persId = main_.persPage ? main_.persPage->currentId() : -1;
    const int famId = main_.famPage ? main_.famPage->currentId() : -1;
    const bool inPers = persId > 0
        && c.scalar(QStringLiteral("SELECT PERS_DOC_ID FROM PERS_DOC WHERE PERS_ID = ? AND DOC_ID = ?"),
                    {{QString(), persId}, {QString(), docId}}).isValid();
    const bool inFam = famId > 0
        && c.scalar(QStringLiteral("SELECT FAM_DOC_ID FROM FAM_DOC WHERE FAM_ID = ? AND DOC_ID = ?"),
                    {{QString(), famId}, {QString(), docId}}).isValid();
    if (!DeleteDoc(docId))
        return;
    ui::WaitScope wait;
    const int rowPos = grdDoc->currentIndex().row();
    db::Query* q = dmMain->qryDoc;
    dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    q->disableControls();
    q->close();
    q->open();
    if (q->recordCount() > 0)
        q->moveTo(qBound(0, rowPos, q->recordCount() - 1));
    q->enableControls();
    // Only the deleted item leaves the gallery; the others keep their pictures.
    dxGalleryControl->removeItem(docId);
    dxGalleryControl->checkTag(currentId());
    if (pcDoc->currentIndex() == 0 && q->recordCount() > 0) {
        grdDoc->setFocus();
        grdDoc->scrollTo(grdDoc->model()->index(qBound(0, rowPos, q->recordCount() - 1), 0));
    }
    dsDocDataChange(*dmMain);
    updateCommands();
    if (inPers)
        dmMain->UpdateNavCounts(dmMain->qryPersDoc, QStringLiteral("PERS_DOC_ID"));
    if (inFam)
        dmMain->UpdateNavCounts(dmMain->qryFamDoc, QStringLiteral("FAM_DOC_ID"));
}

void DocumentsPage::bnViewDocClick()
{
    const int docId = currentId();
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0)
        return;
    if (!main_.settings.ClickDocView) {
        bnEditDocClick();
        return;
    }
    db::Query* q = dmMain->qryDoc;
    if (!isViewerPictureExt(q->fieldByName(QStringLiteral("FILE_EXT")).asString())) {
        viewListedDocument(*q, docId, [this](int id) { refreshDocs(id); });
        return;
    }
    EditorHost& host = mainHooks().editors;
    if (host.ShowPreviewImagesQuery && host.ShowPreviewImagesQuery(*q, false))
        refreshDocs(docId);
}

void DocumentsPage::bnOpenDocClick()
{
    const int docId = currentId();
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0)
        return;
    const QString path = dmMain->qryDoc->fieldByName(QStringLiteral("FILE_PATH")).asString();
    if (!path.isEmpty() && checkInsideFolder(path, mainState().fProjectDocPath) == FileRefusal::None)
        openDocumentFile(path);
}

void DocumentsPage::bnSaveAsDocCardClick()
{
    const int docId = currentId();
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0)
        return;
    db::Query* q = dmMain->qryDoc;
    const QString path = q->fieldByName(QStringLiteral("FILE_PATH")).asString();
    const QString ext = q->fieldByName(QStringLiteral("FILE_EXT")).asString().toLower();
    // Saved only from inside the documents folder and never through a link;
    // a refused file is treated as a missing one.
    if (!path.isEmpty() && checkInsideFolder(path, mainState().fProjectDocPath) == FileRefusal::None) {
        const QString target = ui::dialogs().saveFileName(
            &main_, GetUIString(sSaveAs), QFileInfo(path).fileName(),
            QStringLiteral("Files %1 (*.%1)|*.%1").arg(ext), ext);
        if (target.isEmpty() || QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            return;
        // The save dialog asked nothing: an existing file is replaced.
        if (!copyInsideFolder(path, mainState().fProjectDocPath, target))
            errorBox(sWarnFileNotExist2);
        return;
    }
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
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(thumb) != thumb.size())
                errorBox(sWarnFileNotExist2);
            return;
        }
    }
    errorBox(sWarnFileNotExist2);
}

void DocumentsPage::bnSlideShowClick()
{
    const int docId = currentId();
    EditorHost& host = mainHooks().editors;
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0 || !host.ShowPreviewImagesQuery)
        return;
    db::Query* q = dmMain->qryDoc;
    const int extCol = q->fieldIndex(QStringLiteral("FILE_EXT"));
    bool found = isViewerPictureExt(q->fieldByName(QStringLiteral("FILE_EXT")).asString());
    if (!found) {
        // Any PNG, JPG, JPEG or BMP starts the show; other picture kinds do not.
        for (const char* e : {"PNG", "JPG", "JPEG", "BMP"}) {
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
    if (host.ShowPreviewImagesQuery(*q, true))
        refreshDocs(docId);
}

void DocumentsPage::lcDocItem4CaptionClick()
{
    const int docId = currentId();
    EditorHost& host = mainHooks().editors;
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || docId <= 0 || !host.EditNotes)
        return;
    QString text = dmMain->qryDoc->fieldByName(QStringLiteral("NOTES")).asString();
    if (!host.EditNotes(3, docId, text))
        return;
    dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    dmMain->UpdateNavCounts(dmMain->qryDoc, QStringLiteral("DOC_ID"));
    dsDocDataChange(*dmMain);
}

void DocumentsPage::bnHistoryDocClick()
{
    const EditorHost& host = mainHooks().editors;
    const int docId = currentId();
    if (!host.ShowHistory || docId <= 0 || !main_.docPageShown())
        return;
    host.ShowHistory(QStringLiteral("DOC_HIST"), docId);
}

void DocumentsPage::imgPreviewClick(int kind, int id)
{
    if (currentId() <= 0)
        return;
    EditorHost& host = mainHooks().editors;
    switch (kind) {
    case 1:
        if (host.ShowPers) {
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
