/*
 * Adds the photo menu's entries beside load and delete, and runs them. buildPhotoCommands hangs
 * the actions on the imgFoto label, whose action list doubles as the registry that entry()
 * searches by object name. A handler takes the page's current person, gets a picture from the
 * database, a project document, the clipboard or the camera, and passes it on. New portraits go
 * through storeAndRefresh, which writes at once and reloads the page on the same person; copy and
 * save as only read the stored photo.
 */
#include "mainwindow/pages/PersonPhotoCommands.h"

#include "common/strings/UIStrings.h"
#include "common/ui/CameraPicture.h"
#include "common/ui/PortraitImage.h"
#include "common/utils/ClipboardPicture.h"
#include "database/TdmMain.h"
#include "database/panels/Portraits.h"
#include "mainwindow/EditorHost.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/DocumentFileAdder.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/RecordDocsPanels.h"
#include "platform/db/Statement.h"
#include "platform/image/GifFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/image/DataImage.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTimer>

namespace kl {

namespace {

// Gives null both when the page has no photo label and when the entry has not been built, so
// callers test the result before using it.
QAction* entry(const PersonsPage& page, const char* name)
{
    if (!page.imgFoto)
        return nullptr;
    for (QAction* a : page.imgFoto->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

// A missing row and a NULL photo both give an empty array; the handlers therefore judge by the
// decoded picture and not by these bytes.
QByteArray mainPhoto(int persId)
{
    db::Statement st(dmMain->ADOConnection, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"));
    st.bind(1, persId);
    return st.step() && !st.isNull(0) ? st.blob(0) : QByteArray();
}

// The page is reloaded only when the portrait was stored; a refused store leaves the display as it
// was.
void storeAndRefresh(PersonsPage& page, int persId, const QByteArray& jpeg)
{
    if (StorePortrait(*dmMain, persId, jpeg))
        page.refreshPersons(persId);
}

} // namespace

void buildPhotoCommands(TfmMain& main, PersonsPage& page)
{
    if (!page.imgFoto)
        return;
    // Either may be null. insertAction with a null position appends, so entries meant to stand
    // before a missing one land at the end of the menu.
    QAction* load = entry(page, "bnImgLoad");
    QAction* del = entry(page, "bnImgDelete");
    // Entries go where the menu shows them: load, select, cut, copy, paste,
    // delete, camera, save as.
    auto add = [&](const char* name, QAction* before, auto run) {
        auto* a = new QAction(page.imgFoto);
        a->setObjectName(QString::fromLatin1(name));
        page.imgFoto->insertAction(before, a);
        main.registerAction(a);
        // Queued: the handlers open dialogs after the menu has closed.
        QObject::connect(a, &QAction::triggered, &page, [&page, run] { QTimer::singleShot(0, &page, run); });
        return a;
    };
    // The list is copied before anything is added, so afterLoad is the entry that followed load at
    // that time. With load and delete present, indexOf gives 0 and value(1) is delete; if load is
    // last, value falls back to null and the pick is appended.
    const QList<QAction*> all = page.imgFoto->actions();
    QAction* afterLoad = load ? all.value(all.indexOf(load) + 1, nullptr) : nullptr;
    add("bnImgSelect", afterLoad, [&main, &page] { bnImgSelectClick(main, page); });
    // Cut, copy and paste are each inserted directly before delete, so the order of these calls is
    // their order in the menu.
    add("bnImgCut", del, [&page] { bnImgCutClick(page); });
    add("bnImgCopy", del, [&page] { bnImgCopyClick(page); });
    add("bnImgPaste", del, [&page] { bnImgPasteClick(page); });
    add("bnImgCamera", nullptr, [&main, &page] { bnImgCameraClick(main, page); });
    add("bnImgSaveAs", nullptr, [&main, &page] { bnImgSaveAsClick(main, page); });
    // The actions were created without text; this call gives them their first captions.
    preparePhotoMenu(page);
}

void preparePhotoMenu(PersonsPage& page)
{
    // The camera is not in this table because its caption gets an ellipsis added below.
    const std::pair<const char*, LocRes> captions[] = {
        {"bnImgLoad", LocRes::sSelectFromDisk}, {"bnImgSelect", LocRes::sSelecFromProject}, {"bnImgCut", LocRes::sCut},
        {"bnImgCopy", LocRes::sCopyImg},        {"bnImgPaste", LocRes::sPaste},             {"bnImgDelete", LocRes::sDel},
        {"bnImgSaveAs", LocRes::sSaveAs},
    };
    for (const auto& [name, key] : captions)
        if (QAction* a = entry(page, name))
            a->setText(GetUIString(key));
    if (QAction* camera = entry(page, "bnImgCamera"))
        camera->setText(GetUIString(LocRes::sAssignCamera) + QStringLiteral("..."));
    // The pick needs the pick dialog and the crop dialog.
    const EditorHost& host = mainHooks().editors;
    if (QAction* select = entry(page, "bnImgSelect"))
        select->setEnabled(static_cast<bool>(host.ShowSearch) && static_cast<bool>(host.TfmSelectImage));
}

void bnImgSelectClick(TfmMain& main, PersonsPage& page)
{
    // The id is read before the dialogs open, and the picture is stored for that person once they
    // close.
    const int persId = page.currentId();
    const EditorHost& host = mainHooks().editors;
    if (persId < 1 || !host.ShowSearch || !host.TfmSelectImage)
        return;
    // Pictures only, the person's own documents offered first.
    QMap<int, QString> chosen;
    if (!host.ShowSearch(3, -1, QStringLiteral("ONLY_IMAGE"), persId, -1, chosen, false) || chosen.isEmpty())
        return;
    bool temporary = false;
    // Only one document is used, the one with the lowest id, since QMap keeps its keys sorted: of
    // 12 and 7, document 7 is taken. The call also reports whether the path is a temporary copy
    // that has to be removed here.
    const QString path = portraitSourceFile(*dmMain, chosen.firstKey(), &temporary);
    if (path.isEmpty())
        return;
    const std::optional<QByteArray> jpeg = host.TfmSelectImage(&main, path, true);
    // Removed before the result is looked at, so a cancelled crop leaves no temporary file behind
    // either; the JPEG is already in memory.
    if (temporary)
        QFile::remove(path);
    if (jpeg)
        storeAndRefresh(page, persId, *jpeg);
}

void bnImgCutClick(PersonsPage& page)
{
    const int persId = page.currentId();
    if (persId < 1)
        return;
    // Decoding comes before any change: a photo that cannot be decoded ends the command with both
    // the clipboard and the record untouched.
    const QImage picture = image::decodeDataImage(mainPhoto(persId));
    if (picture.isNull())
        return;
    // The picture goes to the clipboard before the portrait is deleted, so that the cut photo can
    // still be pasted afterwards.
    QGuiApplication::clipboard()->setImage(picture);
    // The first further portrait, if any, becomes the main photo.
    if (DeleteMainPortrait(*dmMain, persId))
        page.refreshPersons(persId);
}

void bnImgCopyClick(PersonsPage& page)
{
    const int persId = page.currentId();
    if (persId < 1)
        return;
    const QImage picture = image::decodeDataImage(mainPhoto(persId));
    // Without a picture the clipboard keeps what it held.
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
}

void bnImgPasteClick(PersonsPage& page)
{
    const int persId = page.currentId();
    if (persId < 1)
        return;
    const QImage picture = clipboardPicture();
    if (picture.isNull())
        return;
    // The old main photo, if any, stays as a further portrait.
    storeAndRefresh(page, persId, portraitJpeg(picture));
}

void bnImgCameraClick(TfmMain& main, PersonsPage& page)
{
    const int persId = page.currentId();
    if (persId < 1)
        return;
    // Stored as a pasted picture is: its own size, the old main photo kept
    // as a further portrait.
    if (const auto picture = pictureFromCamera(&main))
        storeAndRefresh(page, persId, portraitJpeg(*picture));
}

void bnImgSaveAsClick(TfmMain& main, PersonsPage& page)
{
    const int persId = page.currentId();
    if (persId < 1)
        return;
    // Read and decoded before the file dialog opens, so that a person without a photo is not asked
    // for a file name.
    const QByteArray stored = mainPhoto(persId);
    const QImage picture = image::decodeDataImage(stored);
    if (picture.isNull())
        return;
    const QString path = ui::dialogs().saveFileName(&main, GetUIString(LocRes::sSaveAs), {},
                                                    image::pictureSaveFilter(),
                                                    QStringLiteral("jpg"));
    if (path.isEmpty())
        return;
    if (!image::savePicture(picture, path))
        ui::messageBox(GetUIString(LocRes::sError), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::Ok, &main);
}

void addLoadedPhotoToDocuments(TfmMain& main, int persId, const QString& file)
{
    if (persId < 1 || file.isEmpty())
        return;
    // The callback writes the link row for the document id it is handed. The parameters carry
    // empty names and match the question marks by position: person first, then document.
    const QList<int> ids = addDocumentFilesWithLinks(main, {file}, 1, [persId](int docId) {
        dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC) VALUES (?, ?, 0)"),
                                   {{QString(), persId}, {QString(), docId}});
    });
    if (ids.isEmpty())
        return;
    // An existing panel is moved to the new document and told of the change; without one, only the
    // documents query is brought up to date.
    if (RecordDocsPanel* panel = persDocPanel(main)) {
        panel->refreshPanel(ids.first());
        panel->afterDocumentsChanged();
    } else {
        dmMain->UpdateNavCounts(dmMain->qryDoc, QStringLiteral("DOC_ID"));
    }
}

} // namespace kl
