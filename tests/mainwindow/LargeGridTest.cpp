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
#include "support/Wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// The work the program does on the grid while it should idle: statements run
// on the project's connection, the grid's paints and layouts, row heights
// set, pictures decoded.
class GridWork : public QObject {
public:
    GridWork(QTableView* grid, PagedListModel* model) : model_(model)
    {
        sqlite3_trace_v2(dmMain->ADOConnection.handle(), SQLITE_TRACE_STMT, &GridWork::traced, this);
        for (QObject* o : {static_cast<QObject*>(grid), static_cast<QObject*>(grid->viewport()),
                           static_cast<QObject*>(grid->verticalHeader()), static_cast<QObject*>(grid->verticalHeader()->viewport())})
            o->installEventFilter(this);
        connect(grid->verticalHeader(), &QHeaderView::sectionResized, this, [this] { ++resized_; });
    }
    ~GridWork() override { sqlite3_trace_v2(dmMain->ADOConnection.handle(), 0, nullptr, nullptr); }

    // What happened while the event loop ran for `ms` (waiting, not polling):
    // empty when nothing did.
    QString during(int ms)
    {
        statements_ = paints_ = layouts_ = resized_ = 0;
        const int decoded = model_->photosDecoded();
        const int fetched = model_->fetchedCount();
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        const int pictures = model_->photosDecoded() - decoded;
        if (statements_ + paints_ + layouts_ + resized_ + pictures == 0 && model_->fetchedCount() == fetched)
            return {};
        return QStringLiteral("%1 statements, %2 paints, %3 layouts, %4 row heights, %5 pictures, %6 rows read")
            .arg(statements_).arg(paints_).arg(layouts_).arg(resized_).arg(pictures).arg(model_->fetchedCount() - fetched);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints_;
        else if (e->type() == QEvent::LayoutRequest)
            ++layouts_;
        return QObject::eventFilter(o, e);
    }

private:
    static int traced(unsigned, void* self, void*, void*)
    {
        ++static_cast<GridWork*>(self)->statements_;
        return 0;
    }

    PagedListModel* model_;
    int statements_ = 0, paints_ = 0, layouts_ = 0, resized_ = 0;
};

// Waits until the program spends a span without any work on the grid; the
// work of the last span seen when it never does.
QString waitIdle(GridWork& work)
{
    QString last;
    test::pumpUntil([&] {
        last = work.during(300);
        return last.isEmpty();
    });
    return last;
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
    GridWork work(grid, m);
    ASSERT_EQ(waitIdle(work), QString());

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

    // Once the typing's work ended the program is idle again, and stays so.
    ASSERT_EQ(waitIdle(work), QString());
    EXPECT_EQ(work.during(1000), QString()) << "work while idle";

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
