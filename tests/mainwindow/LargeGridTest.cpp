// The persons grid of a project larger than the grid's page cache: typing a
// letter finds the person through the name index and leaves the program
// idle, and the rows in view take their photos' heights without reading
// pages that are not shown.
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "support/ProjectFixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// CPU time used while events are processed for `ms` of wall time.
double cpuWhileIdle(int ms)
{
    const double start = cpuMs();
    // Waits in the event loop (not polling it), so that an idle program uses no time.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return cpuMs() - start;
}

} // namespace

TEST(LargeGrid, TypingALetterFindsThePersonAndTheProgramGoesIdle)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Generated"));
    const QString file = env.projectFile(id);
    ASSERT_TRUE(QFile::remove(file));
    gen::ProjectGenOptions options;
    // More rows than the grid keeps pages of (64 pages of 256 rows).
    options.persons = 20000;
    options.lang = QStringLiteral("en");
    gen::generateProject(test::templatePath(QStringLiteral("en")), file, options);

    TfmMain* w = env.start();
    w->resize(1600, 1000);
    w->show();
    w->openFromRecent(id);
    PersonsModel* m = w->persModel;
    ASSERT_GT(m->rowCount(), 64 * PagedListModel::kPageSize);
    const int photoCol = m->columnOfField(QStringLiteral("IMAGE_FOTO"));
    ASSERT_GE(photoCol, 0);
    w->grdPers->setColumnHidden(photoCol, false);
    QTableView* grid = w->grdPers;
    // Rows grow for pictures only while the photo column is in view: first.
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(photoCol), 0);
    grid->setFocus();
    cpuWhileIdle(300);

    // A letter and a second one within the typing pause.
    const QString first = m->value(m->rowCount() / 2, QStringLiteral("DISPLAY_NAME")).toString().left(2);
    ASSERT_EQ(first.size(), 2);
    for (const QChar c : first) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(grid, &key);
    }
    const int row = grid->currentIndex().row();
    ASSERT_GE(row, 0);
    EXPECT_TRUE(m->value(row, QStringLiteral("DISPLAY_NAME")).toString().startsWith(first, Qt::CaseInsensitive));
    // The pages read are those of the rows shown, not every page of the grid.
    EXPECT_LE(m->fetchedCount(), 4 * PagedListModel::kPageSize);

    // Within a second the program is idle again.
    cpuWhileIdle(1000);
    const double busy = cpuWhileIdle(1000);
    EXPECT_LT(busy, 150.0) << "CPU ms in a second after typing";

    // Rows in view that have a photo are as high as it; the rest keep the grid's height.
    const int base = grid->verticalHeader()->defaultSectionSize();
    const int top = grid->rowAt(0);
    ASSERT_GE(top, 0);
    for (int r = top; r < m->rowCount() && grid->rowViewportPosition(r) < grid->viewport()->height(); ++r) {
        if (m->rowHasPhoto(r)) {
            EXPECT_GT(grid->rowHeight(r), base) << r;
        } else {
            EXPECT_EQ(grid->rowHeight(r), base) << r;
        }
    }
}
