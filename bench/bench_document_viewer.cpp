// The image viewer on a large project with many documents. Prints:
//   viewer_open_ms: from the call on 10,000 documents (half of them with
//     their files present, 12-megapixel photographs) until the window is
//     painted with the starting picture and its marked areas (bar 150 ms);
//   viewer_next_ms: the slowest step to the next picture over twenty steps,
//     present and missing files in turn (bar 75 ms);
//   temp_files_written: temporary files written while viewing (bar 0).
// Exits non-zero when a figure is over its bar.
// Usage: bench_document_viewer [PROJECT.kldb]  (without one, a project of
// 100,000 persons is generated into a temporary folder first).
#include "BenchStart.h"
#include "BenchProject.h"
#include "BenchReport.h"

#include "common/utils/FolderUtils.h"
#include "database/TdmMain.h"
#include "database/schema/ProjectUpgrade.h"
#include "places_docs/documents/ShowPreviewImages.h"
#include "places_docs/documents/TfmPreviewImage.h"
#include "platform/db/Connection.h"
#include "platform/image/ImageFile.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

namespace {

QImage photograph(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 90, 200));
    g.setColorAt(1, QColor::fromHsv((seed * 53 + 120) % 360, 120, 90));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(Qt::white, 9));
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPoint((i * 397 + seed * 71) % w, (i * 211 + seed * 13) % h), 60 + i * 5, 40 + i * 3);
    return img;
}

int tempPictureCount()
{
    return static_cast<int>(QDir(GetTempDir()).entryList({QStringLiteral("DOC*.jpg")}, QDir::Files).size());
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_document_viewer");
    QTemporaryDir dir;
    // Temporary files go to a folder of this run, so that they can be counted.
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    qputenv("TMPDIR", temp.toLocal8Bit());
    QApplication app(argc, argv);
    Registry::setFileName(dir.filePath(QStringLiteral("registry.ini")));
    const QString project = bench::projectToMeasure(argc, argv, dir);
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);
    db::Connection& c = dm.ADOConnection;
    // As the program opens a project: its structure and indexes brought up to date.
    UpdateDBStructure(c);
    bench::Figures figures;

    // 10,000 documents: every other one a photograph whose file is present,
    // the rest pictures whose files are gone, each with its thumbnail, and a
    // PDF now and then; each picture marks two persons and carries a comment.
    std::printf("adding documents...\n");
    std::fflush(stdout);
    const QString docs = dir.filePath(QStringLiteral("large_files"));
    QDir().mkpath(docs);
    QStringList files;
    for (int i = 0; i < 12; ++i) {
        const QString path = QDir(docs).filePath(QStringLiteral("photo%1.jpg").arg(i));
        image::saveJpeg(photograph(4000, 3000, i), path, 85);
        files << path;
    }
    const QByteArray thumb = image::encodeJpeg(photograph(400, 300, 99), 80);
    QList<int> ids;
    {
        db::Transaction tx(c);
        const qint64 firstPers = c.scalar(QStringLiteral("SELECT MIN(PERS_ID) FROM PERS")).toLongLong();
        for (int i = 0; i < 10000; ++i) {
            const bool pdf = i % 25 == 7;
            const bool present = i % 2 == 0;
            const QString path = present ? files[i % files.size()]
                                         : QDir(docs).filePath(QStringLiteral("gone%1.jpg").arg(i));
            c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, IMAGE_FOTO, ROTATE) "
                                  "VALUES (1, ?, ?, ?, ?, ?)"),
                   {{{}, QStringLiteral("Document %1").arg(i)},
                    {{}, pdf ? QDir(docs).filePath(QStringLiteral("d%1.pdf").arg(i)) : path},
                    {{}, pdf ? QStringLiteral("PDF") : QStringLiteral("JPG")},
                    {{}, pdf ? QVariant() : QVariant(thumb)},
                    {{}, i % 7 == 3 ? 90 : 0}});
            const int id = static_cast<int>(c.lastInsertId());
            ids << id;
            for (int k = 0; k < 2; ++k)
                c.exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, "
                                      "S_BOTTOM) VALUES (?, ?, 1, ?, 300, ?, 900)"),
                       {{{}, firstPers + (i * 7 + k) % 90000}, {{}, id}, {{}, 400 + k * 1500}, {{}, 1200 + k * 1500}});
            c.exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                                  "VALUES (?, 'Taken at the family house#summer', 1, 100, 2000, 900, 2800)"),
                   {{{}, id}});
        }
        tx.commit();
    }

    const int before = tempPictureCount();
    ui::ScriptedModals modals;
    double openMs = 0;
    double slowestNext = 0;
    QElapsedTimer t;
    modals.push([&](QDialog& d) {
        auto& v = static_cast<TfmPreviewImage&>(d);
        v.show();
        v.repaint();
        QApplication::processEvents();
        openMs = static_cast<double>(t.elapsed());
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer step;
            step.start();
            v.bnNextClick();
            v.repaint();
            QApplication::processEvents();
            slowestNext = std::max(slowestNext, static_cast<double>(step.elapsed()));
        }
        v.hide();
        return static_cast<int>(QDialog::Accepted);
    });
    t.start();
    ShowPreviewImages(c, ids, ids[5000], false);
    figures.add("viewer_open_ms", openMs, 150);
    figures.add("viewer_next_ms", slowestNext, 75);
    figures.add("temp_files_written", tempPictureCount() - before, 0);
    return figures.exitCode();
}
