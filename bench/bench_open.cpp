// Opening a large project: from OpenProject until the persons grid has painted
// its first rows. Generates a project of 100,000 persons (a photo on every
// tenth, a birth date on every other) from the built template, then opens it.
#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

namespace {

constexpr int kPersons = 100000;

QByteArray photo(int i)
{
    QImage img(120, 160, QImage::Format_RGB32);
    img.fill(QColor(60 + i % 150, 90, 140));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 80);
    return out;
}

void generate(const QString& file)
{
    db::Connection c;
    c.open(file);
    db::Transaction t(c);
    auto date = c.prepare(QStringLiteral(
        "INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) VALUES (1, 1, 1, ?, ?, ?, ?)"));
    auto pers = c.prepare(QStringLiteral(
        "INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE, BIRTH_DATE_ID, IMAGE_FOTO, CREATE_DATE) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, '2024-01-01T00:00:00')"));
    for (int i = 1; i <= kPersons; ++i) {
        QVariant birth;
        if (i % 2 == 0) {
            const int d = 1 + i % 28, m = 1 + i % 12, y = 1800 + i % 200;
            date->reset();
            date->bind(1, d);
            date->bind(2, m);
            date->bind(3, y);
            date->bind(4, QStringLiteral("%1.%2.%3").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(y));
            date->execute();
            birth = c.lastInsertId();
        }
        pers->reset();
        pers->bind(1, i % 2 ? QStringLiteral("M") : QStringLiteral("F"));
        pers->bind(2, QStringLiteral("Surname%1 Given%2").arg(i % 5000).arg(i));
        pers->bind(3, QStringLiteral("Surname%1").arg(i % 5000));
        pers->bind(4, QStringLiteral("Given%1").arg(i));
        pers->bind(5, i % 3 ? 1 : 0);
        pers->bind(6, birth);
        pers->bind(7, i % 10 == 0 ? QVariant(photo(i)) : QVariant());
        pers->execute();
    }
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    const QString bin = QStringLiteral(KL_BIN_DIR_FOR_BENCH) + QLatin1Char('/');
    setProgramDir(bin);
    const QString master = tmp.filePath(QStringLiteral("KL.kldb"));
    const QString project = tmp.filePath(QStringLiteral("large.kldb"));
    if (!QFile::copy(bin + QStringLiteral("KL.kldb"), master) || !QFile::copy(bin + QStringLiteral("KL_EN.kldb"), project)) {
        std::fprintf(stderr, "Build the databases first (KL.kldb, KL_EN.kldb in %s)\n", qPrintable(bin));
        return 1;
    }
    QFile::setPermissions(master, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(project, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QElapsedTimer gen;
    gen.start();
    generate(project);
    std::printf("generated %d persons in %lld ms\n", kPersons, static_cast<long long>(gen.elapsed()));

    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    dm.ADOConnectionM.exec(QStringLiteral("INSERT INTO PROJ (PROJ_ID, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, "
                                          "IS_EXAMPLE, GROUP_ID, PERS_COUNT, CREATE_DATE) VALUES (1, 'Large', ?, '', "
                                          "'', 2, 0, 0, 0, '2024-01-01T00:00:00')"),
                           {{{}, project}});
    {
        // The photo column stands among the first columns, so painted rows show their photos.
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain\\grdPersTableViewV2_1\\IMAGE_FOTO"), true);
        reg.writeInteger(QStringLiteral("Index"), 3);
        reg.writeInteger(QStringLiteral("Width"), 60);
        reg.writeBool(QStringLiteral("Visible"), true);
    }
    auto* w = new TfmMain;
    w->resize(1600, 1000);
    w->show();
    while (!w->startupDone())
        QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    w->openFromRecent(1);
    w->grdPers->viewport()->repaint();
    const qint64 ms = t.elapsed();
    std::printf("open_to_first_rows_ms=%lld (bar 3000) rows_fetched=%d of %d photos_decoded=%d\n",
                static_cast<long long>(ms), w->persModel->fetchedCount(), w->persModel->totalCount(),
                w->persModel->photosDecoded());
    w->close();
    QApplication::processEvents();
    dmMain = nullptr;
    return ms < 3000 ? 0 : 2;
}
