// Adding camera photos to a large project. Prints:
//   add_photos_s: 100 EXIF JPEGs of 4000 x 3000 (half of them stored on their
//   side, all dated) added in one transaction - copied, thumbnails made and
//   turned, dates stored (bar 5 s).
// Exits non-zero when a figure is over its bar.
// Usage: bench_document_files [PROJECT.kldb]  (without one, a project of
// 100,000 persons is generated into a temporary folder first).
#include "BenchStart.h"
#include "BenchProject.h"
#include "BenchReport.h"
#include "database/TdmMain.h"
#include "database/documents/DocumentFiles.h"
#include "platform/db/Connection.h"
#include "support/TestPictures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

namespace {

// A picture with a camera photo's detail: gradients and fine texture, so that
// the JPEG is as large as a real one (several megabytes).
QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 27); // 0..31
            line[x] = qRgb((x * 255 / w + noise) & 0xFF, (y * 255 / h + noise) & 0xFF, ((x + y) / 16 + noise) & 0xFF);
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_document_files");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = bench::projectToMeasure(argc, argv, dir);
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);
    db::Connection& c = dm.ADOConnection;

    std::printf("writing 100 photos...\n");
    std::fflush(stdout);
    const QByteArray plain = test::encodedPicture(photo(4000, 3000), "jpeg", 90);
    const QByteArray upright = test::withExif(plain, 1, "2010:03:05 14:30:00");
    const QByteArray onItsSide = test::withExif(plain, 6, "2011:07:21 09:15:00");
    if (upright.isEmpty() || onItsSide.isEmpty()) {
        std::fprintf(stderr, "the photos were not written\n");
        return 2;
    }
    const QString sources = dir.filePath(QStringLiteral("camera"));
    QDir().mkpath(sources);
    QStringList files;
    for (int i = 0; i < 100; ++i) {
        const QString path = QDir(sources).filePath(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        QFile f(path);
        const QByteArray& bytes = i % 2 ? onItsSide : upright;
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 2;
        files << path;
    }
    bench::Figures figures;
    figures.note("photo_mb", plain.size() / 1e6);

    const DocumentFolder folder{dir.filePath(QStringLiteral("large_files")), 80};
    QElapsedTimer t;
    t.start();
    QList<int> ids;
    {
        db::Transaction tr(c);
        ids = AddDocumentFiles(c, folder, files, 1);
        tr.commit();
    }
    const double seconds = t.elapsed() / 1000.0;
    const int thumbs =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE IMAGE_FOTO IS NOT NULL AND DATE_ID IS NOT NULL AND "
                                "DOC_ID >= ?"),
                 {{{}, ids.value(0)}})
            .toInt();
    if (ids.size() != 100 || thumbs != 100) {
        std::fprintf(stderr, "expected 100 documents with thumbnails and dates, got %lld and %d\n",
                     static_cast<long long>(ids.size()), thumbs);
        return 2;
    }

    figures.add("add_photos_s", seconds, 5);
    return figures.exitCode();
}
