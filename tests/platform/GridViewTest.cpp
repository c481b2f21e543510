#include "platform/ui/GridView.h"

#include "platform/core/Error.h"
#include "platform/settings/Registry.h"
#include "support/TempDir.h"

#include <QFile>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

struct Grid {
    QSplitter splitter;
    QTableView* view = new QTableView(&splitter);
    QStandardItemModel model{0, 3};
    Grid()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Hidden"), QStringLiteral("Note")});
        const char* const rows[][3] = {{"Smith, John", "x", "=1+1"}, {"O\"Neil", "y", "a\nb"}, {"<b>Bold</b>", "z", "-5"}};
        for (const auto& r : rows) {
            QList<QStandardItem*> items;
            for (const char* c : r)
                items << new QStandardItem(QString::fromUtf8(c));
            model.appendRow(items);
        }
        view->setModel(&model);
        view->setColumnHidden(1, true);
        // "Note" before "Name".
        view->horizontalHeader()->moveSection(2, 0);
    }
};

TEST(GridView, ExportsWhatTheViewShows)
{
    Grid g;
    ui::GridView* gv = ui::GridView::of(g.view);
    EXPECT_EQ(g.splitter.widget(0), gv->frame()); // the frame took the view's place
    TempDir dir;
    ui::exportGrid(g.view, QStringLiteral("csv"), dir.file(QStringLiteral("a.csv")));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("a.csv"))),
              QByteArray("\xEF\xBB\xBFNote,Name\r\n'=1+1,\"Smith, John\"\r\n\"a\nb\",\"O\"\"Neil\"\r\n'-5,<b>Bold</b>\r\n"));
    ui::exportGrid(g.view, QStringLiteral("html"), dir.file(QStringLiteral("a.html")));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("a.html"))),
              QByteArray("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n<table>\r\n"
                         "<tr><th>Note</th><th>Name</th></tr>\r\n<tr><td>=1+1</td><td>Smith, John</td></tr>\r\n"
                         "<tr><td>a\nb</td><td>O&quot;Neil</td></tr>\r\n"
                         "<tr><td>-5</td><td>&lt;b&gt;Bold&lt;/b&gt;</td></tr>\r\n</table>\r\n</body></html>\r\n"));
    // The find filter applies to the files too.
    gv->setFindPanel(true);
    gv->setFindText(QStringLiteral("smith"));
    EXPECT_EQ(gv->visibleRowCount(), 1);
    ui::exportGrid(g.view, QStringLiteral("txt"), dir.file(QStringLiteral("a.txt")));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("a.txt"))), QByteArray("Note\tName\r\n=1+1\tSmith, John\r\n"));
    ui::exportGrid(g.view, QStringLiteral("xml"), dir.file(QStringLiteral("a.xml")));
    const QByteArray xml = readAll(dir.file(QStringLiteral("a.xml")));
    EXPECT_TRUE(xml.contains("<cell column=\"Name\">Smith, John</cell>"));
    EXPECT_FALSE(xml.contains("Neil"));
    EXPECT_THROW(ui::exportGrid(g.view, QStringLiteral("csv"), dir.file(QStringLiteral("no/such/dir/a.csv"))), Error);
}

TEST(GridView, SwitchesAreStoredAndRestored)
{
    TempDir dir;
    Registry::setFileName(dir.file(QStringLiteral("reg.ini")));
    {
        Grid g;
        ui::GridView* gv = ui::GridView::of(g.view);
        gv->setGroupByBox(true);
        gv->setIndicator(true);
        gv->setFooter(true);
        gv->setHeader(false);
        gv->setNavigator(true);
        gv->setPreview(true);
        gv->setGridLines(ui::GridView::LinesHorizontal);
        gv->setColumnAutoWidth(true);
        gv->save(QStringLiteral("SOFTWARE\\KL\\fmMain\\grdTest"));
    }
    Grid g;
    ui::GridView* gv = ui::GridView::of(g.view);
    gv->restore(QStringLiteral("SOFTWARE\\KL\\fmMain\\grdTest"));
    EXPECT_TRUE(gv->groupByBox());
    EXPECT_TRUE(gv->footer());
    EXPECT_FALSE(gv->header());
    EXPECT_TRUE(gv->navigator());
    EXPECT_TRUE(gv->preview());
    EXPECT_TRUE(gv->columnAutoWidth());
    EXPECT_EQ(gv->gridLines(), ui::GridView::LinesHorizontal);
    EXPECT_FALSE(g.view->showGrid());
    Registry::setFileName({});
}

} // namespace
} // namespace kl::test

namespace kl::test {
namespace {

TEST(GridView, CancelledExportLeavesNoFile)
{
    QTableView view;
    QStandardItemModel model(600, 1);
    for (int r = 0; r < 600; ++r)
        model.setItem(r, 0, new QStandardItem(QString::number(r)));
    view.setModel(&model);
    TempDir dir;
    const QString path = dir.file(QStringLiteral("big.csv"));
    int calls = 0;
    EXPECT_THROW(ui::exportGrid(&view, QStringLiteral("csv"), path, [&calls](int, int) { return ++calls < 2; }), Error);
    EXPECT_FALSE(QFile::exists(path));
    ui::exportGrid(&view, QStringLiteral("csv"), path, [](int done, int total) { return done <= total; });
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
} // namespace kl::test
