// The documents page of a large project in the real main window: 10,000
// documents with thumbnails (half of their files present) are added to the
// generated project; the page is opened on the gallery until its first items
// are painted with their thumbnails read and decoded (bar 350 ms), then the
// current document is deleted and the page refreshed (bar 150 ms).
// Usage: bench_documents [--persons N] [PROJECT.kldb]
#include "BenchStart.h"
#include "BenchReport.h"
#include "BenchMainWindow.h"
#include "BenchProject.h"

#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/DocumentsCommands.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/SideBar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

namespace {

constexpr int kDocuments = 10000;

// Adds the documents in one transaction: every one with a thumbnail, every
// second one with its file in the documents folder.
void addDocuments(const QString& project, const QString& folder)
{
    QDir().mkpath(folder);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(120, 170, 230));
    QPainter(&picture).fillRect(0, 200, 400, 100, QColor(90, 140, 60));
    const QByteArray thumb = image::encodeJpeg(picture, 80);
    db::Connection c;
    c.open(project);
    db::Transaction tr(c);
    auto ins = c.prepare(QStringLiteral(
        "INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH, FILE_EXT, FILE_SIZE, DOC_NAME, IMAGE_FOTO, ROTATE, "
        "CREATE_DATE) VALUES (1, ?, ?, 'JPG', ?, ?, ?, 0, '2024-01-01T00:00:00')"));
    for (int i = 0; i < kDocuments; ++i) {
        const QString name = QStringLiteral("photo%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = folder + QLatin1Char('/') + name;
        if (i % 2 == 0) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(thumb);
        }
        ins->reset();
        ins->bind(1, name);
        ins->bind(2, path);
        ins->bind(3, static_cast<qint64>(thumb.size()));
        ins->bind(4, QStringLiteral("Photo %1").arg(i + 1));
        ins->bind(5, thumb);
        ins->execute();
    }
    ins.reset();
    tr.commit();
}

void settle(QWidget* w)
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    w->repaint();
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_documents");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    const bench::ProjectArguments arguments = bench::projectArguments();
    gen::ProjectGenOptions options = arguments.options;
    QString project = arguments.project;
    if (options.persons < 1) {
        std::fprintf(stderr, "Usage: bench_documents [--persons N] [PROJECT.kldb]\n");
        return 2;
    }
    const QString bin = bench::programFolder() + QLatin1Char('/');
    const QString master = bench::workingMaster(tmp);
    if (master.isEmpty())
        return 1;
    if (project.isEmpty()) {
        project = tmp.filePath(QStringLiteral("large.kldb"));
        std::printf("generating %d persons...\n", options.persons);
        std::fflush(stdout);
        gen::generateProject(bin + QStringLiteral("KL_RU.kldb"), project, options);
    } else {
        // Never change the caller's file: measure a copy.
        const QString copy = tmp.filePath(QStringLiteral("measured.kldb"));
        QFile::copy(project, copy);
        project = copy;
    }
    const QString docs = tmp.filePath(QStringLiteral("large_files"));
    std::printf("adding %d documents...\n", kDocuments);
    std::fflush(stdout);
    addDocuments(project, docs);

    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    bench::registerProject(dm, 1, project, docs);
    // A first start would ask for a new project.
    mainHooks().newProject = [] {};
    auto* w = new TfmMain;
    w->resize(1600, 1000);
    w->show();
    while (!w->startupDone())
        QApplication::processEvents();
    w->openFromRecent(1);
    QApplication::processEvents();
    // The gallery is the view the page opens on.
    w->pcDoc->setCurrentIndex(1);
    QApplication::processEvents();

    ui::IconGallery* gallery = w->docPage->dxGalleryControl;
    QElapsedTimer t;
    t.start();
    w->dxNavBar->setActiveGroup(TfmMain::grpDoc);
    gallery->view()->viewport()->repaint();
    const double openMs = t.nsecsElapsed() / 1e6;
    const int decoded = gallery->decodedCount();
    std::printf("documents listed %d; thumbnails decoded %d\n", dm.qryDoc->recordCount(), decoded);
    settle(w);

    ui::ScriptedDialogs dialogs;
    dialogs.answer(ui::Button::Yes);
    const int before = dm.qryDoc->recordCount();
    t.restart();
    w->docPage->commands().bnDelDocClick();
    gallery->view()->viewport()->repaint();
    const double deleteMs = t.nsecsElapsed() / 1e6;
    const bool deleted = dm.qryDoc->recordCount() == before - 1;
    std::printf("documents after the delete %d%s\n", dm.qryDoc->recordCount(), deleted ? "" : " (NOT DELETED)");

    bench::Figures figures;
    figures.add("doc_page_open_ms", openMs, 350);
    figures.add("doc_delete_refresh_ms", deleteMs, 150);
    bench::closeDeclining(w);
    dmMain = nullptr;
    const bool listed = before == kDocuments && decoded > 0 && decoded < 400;
    return listed && deleted ? figures.exitCode() : 3;
}
