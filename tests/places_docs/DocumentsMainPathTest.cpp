// The documents page's main path in the real main window with the real
// document editor and image viewer: two files added on the page, a person
// marked on one in the editor, the captioned frame in the preview, the viewer
// over the list with that frame, and the delete.
#include "MainWindowEnv.h"

#include "common/ui/FramedPictureView.h"
#include "database/TdmMain.h"
#include "database/documents/DocumentLinks.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/DocumentsCommands.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "places_docs/documents/ShowPreviewImages.h"
#include "places_docs/documents/TfmDoc.h"
#include "places_docs/documents/TfmPreviewImage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/SideBar.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

TEST(DocumentsMainPath, AddMarkPreviewViewDelete)
{
    mainHooks().editors = EditorHost{};
    MainWindowEnv env;
    ui::ScriptedModals modals;
    const QString in = env.dataDir() + QStringLiteral("in/");
    QDir().mkpath(in);
    const int project = env.addProject(QStringLiteral("Smith family"), QString(), 2);
    {
        db::Connection m;
        m.open(env.masterPath());
        const QString folder = env.dataDir() + QStringLiteral("p_files");
        m.exec(QStringLiteral("UPDATE PROJ SET DOC_PATH = ? WHERE PROJ_ID = ?"), {{{}, folder}, {{}, project}});
    }
    EditorHost& host = mainHooks().editors;
    host.ShowDoc = [](int mode, const QString& file, int album, int pers, int& docId) {
        return kl::ShowDoc(mode, file, album, pers, docId);
    };
    host.ShowPreviewImages = [](const QList<int>& ids, int current, bool slide) {
        return kl::ShowPreviewImages(ids, current, slide);
    };
    host.ShowPreviewImagesQuery = [](db::Query& documents, bool slide) {
        return kl::ShowPreviewImagesQuery(dmMain->ADOConnection, documents, slide);
    };
    TfmMain* w = env.start();
    w->openFromRecent(project);
    w->dxNavBar->setActiveGroup(TfmMain::grpDoc);
    const int anna = w->persModel->keyAt(0);
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Anna Smith' WHERE PERS_ID = ?"),
                               {{{}, anna}});

    QStringList files;
    for (const char* name : {"wedding.jpg", "garden.png"}) {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(QColor(150, 190, 230));
        QPainter(&image).fillRect(0, 260, 600, 140, QColor(90, 140, 60));
        files << in + QString::fromLatin1(name);
        ASSERT_TRUE(image.save(files.last()));
    }
    env.dialogs.answer(files);
    w->docPage->commands().bnNewDocClick();
    db::Connection& c = dmMain->ADOConnection;
    ASSERT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM DOC")).toInt(), 2);
    const int docId = c.scalar(QStringLiteral("SELECT DOC_ID FROM DOC WHERE FILE_NAME = 'wedding.jpg'")).toInt();
    const QString path = c.scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_ID = ?"), {{{}, docId}}).toString();
    EXPECT_TRUE(QFileInfo::exists(path));

    // The editor: Anna linked and her area marked, then OK.
    modals.push([anna](QDialog& dialog) {
        auto& d = dynamic_cast<TfmDoc&>(dialog);
        d.lcDocumentGroup2->setCurrentIndex(1);
        d.addLinks(kDocObjPerson, {{anna, QStringLiteral("Anna Smith")}});
        d.setCurrentLink(0);
        d.bnSelObjClick(true);
        return d.SaveDocument() ? QDialog::Accepted : QDialog::Rejected;
    });
    ASSERT_TRUE(w->docPage->locate(docId));
    w->docPage->commands().bnEditDocClick();
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC WHERE DOC_ID = ? AND PERS_ID = ? AND SEL_DOC <> 0"),
                       {{{}, docId}, {{}, anna}})
                  .toInt(),
              1);
    ASSERT_EQ(w->docPage->currentId(), docId);
    ASSERT_EQ(w->docPage->imgPreview->frames().size(), 1);
    EXPECT_EQ(w->docPage->imgPreview->frames()[0].caption, QStringLiteral("Anna Smith"));

    // The viewer over the list starts at the document and shows the frame.
    int viewerFrames = -1;
    modals.push([&](QDialog& dialog) {
        auto& v = dynamic_cast<TfmPreviewImage&>(dialog);
        viewerFrames = static_cast<int>(v.imgFront->frames().size());
        return QDialog::Rejected;
    });
    w->docPage->commands().bnViewDocClick();
    EXPECT_EQ(modals.shown(), 2);
    EXPECT_EQ(viewerFrames, 1);

    // Deleted: rows, links and file.
    env.dialogs.answer(ui::Button::Yes);
    w->docPage->commands().bnDelDocClick();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE DOC_ID = ?"), {{{}, docId}}).toInt(), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC WHERE DOC_ID = ?"), {{{}, docId}}).toInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(dmMain->qryDoc->recordCount(), 1);
    env.close();
    mainHooks().editors = EditorHost{};
}
