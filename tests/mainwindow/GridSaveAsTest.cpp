// "Save as" of the real pages' lists: the places tree, the tasks grid and the
// reference books' grids write numbers as numbers and the words of what they
// show as icons or checks; only texts get the formula guard.
#include "MainWindowEnv.h"

#include "common/dates/DateClock.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/commands/ViewCommands.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/pages/TasksPage.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridView.h"
#include "platform/ui/SideBar.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QFile>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;
using kl::test::readXlsx;

namespace {

class GridSaveAsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDateClock(QDateTime(QDate(2024, 5, 15), QTime(10, 30)));
        w = env.start();
        w->openFromRecent(env.addProject(QStringLiteral("Lists")));
    }
    void TearDown() override
    {
        mainHooks().editors = EditorHost{};
        setDateClock(std::nullopt);
        env.close();
    }
    db::Connection& c() const { return dmMain->ADOConnection; }
    QString file(const char* name) const { return QDir(env.homeDir()).filePath(QString::fromLatin1(name)); }
    static QString text(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The row of a read-back sheet whose cells include `cell`.
    static QStringList rowWith(const QStringList& rows, const QString& cell)
    {
        for (const QString& r : rows) {
            const QStringList cells = r.split(u'\t');
            if (cells.contains(cell))
                return cells;
        }
        return {};
    }

    MainWindowEnv env;
    TfmMain* w = nullptr;
};

} // namespace

TEST_F(GridSaveAsTest, PlacesTreeWritesCoordinatesAsNumbers)
{
    c().exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, LATITUDE, LONGITUDE) "
                            "VALUES (1, 6, 'New York', 'New York', 40.7128, -74.006), "
                            "(1, 6, '-Minus town', '-Minus town', NULL, NULL)"));
    const int ny = static_cast<int>(c().scalar(QStringLiteral("SELECT PLACE_ID FROM PLACE WHERE SHORT_NAME = 'New York'")).toInt());
    w->SwitchMainPage(TfmMain::pgRefer);
    w->dxNavBarItemSOURClick(3);
    PlacesPage* page = w->placesPage;
    ASSERT_TRUE(page);

    page->saveTree(file("places.xlsx"), QStringLiteral("xlsx"));
    const QStringList rows = readXlsx(file("places.xlsx"));
    const QStringList york = rowWith(rows, QStringLiteral("'New York'|8|s"));
    ASSERT_FALSE(york.isEmpty()) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(york.contains(QStringLiteral("40.7128")));
    EXPECT_TRUE(york.contains(QStringLiteral("-74.006")));
    EXPECT_TRUE(york.contains(QString::number(ny))) << "the key is a number";

    page->saveTree(file("places.csv"), QStringLiteral("csv"));
    const QString csv = text(file("places.csv"));
    EXPECT_TRUE(csv.contains(QStringLiteral(",40.7128,-74.006,"))) << csv.toStdString();
    // A text that starts like a formula keeps its guard.
    EXPECT_TRUE(csv.contains(QStringLiteral("'-Minus town")));
    EXPECT_FALSE(csv.contains(QStringLiteral("'-74.006")));
    EXPECT_FALSE(csv.contains(QStringLiteral("40.712800000000001")));
}

TEST_F(GridSaveAsTest, TasksGridWritesWordsForItsIconsAndNumbersForItsFigures)
{
    mainHooks().editors.ShowTask = [](int, int, int&) { return false; };
    c().exec(QStringLiteral("INSERT INTO TASK (SUBJECT, STATUS, COMPLETED, PRIORITY, DUE_DATE) VALUES "
                            "('Parish books', 2, 100, 2, '2024-05-01'), ('=Census', 1, 40, 0, NULL)"));
    w->dxNavBar->setActiveGroup(TfmMain::grpTodo);
    TasksPage* page = w->tasksPage;
    ASSERT_TRUE(page);
    page->refreshTasks(-1);
    ASSERT_GE(page->grdTask->model()->rowCount(), 2);
    // The list's own Save As, as the ribbon runs it.
    env.dialogs.answer(file("tasks.xlsx"));
    viewCommands(*w)->bnSaveAsDynaClick();
    const QStringList rows = readXlsx(file("tasks.xlsx"));
    ASSERT_GE(rows.size(), 3) << rows.join(u'\n').toStdString();
    const QStringList books = rowWith(rows, QStringLiteral("'Parish books'|12|s"));
    ASSERT_FALSE(books.isEmpty()) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(books.contains(QStringLiteral("100"))) << books.join(u' ').toStdString();
    EXPECT_TRUE(books.contains(QStringLiteral("'01.05.2024'|10|s"))) << books.join(u' ').toStdString();
    const QString status = dmMain->edrepTaskStatus.exportValue(2).toString();
    const QString priority = dmMain->edrepTaskPriority.exportValue(2).toString();
    ASSERT_FALSE(status.isEmpty());
    ASSERT_FALSE(priority.isEmpty());
    for (const QString& word : {status, priority})
        EXPECT_TRUE(books.join(u'\t').contains(QLatin1Char('\'') + word + QLatin1Char('\''))) << word.toStdString();
    // No cell holds a code as a text of digits.
    for (const QString& cell : books)
        EXPECT_FALSE(cell.startsWith(QLatin1Char('\'')) && cell.section(u'|', 0, 0).mid(1).chopped(1).toDouble() != 0.0)
            << cell.toStdString();
    const QStringList census = rowWith(rows, QStringLiteral("'=Census'|7|s"));
    EXPECT_TRUE(census.contains(QStringLiteral("40"))) << census.join(u' ').toStdString();
}

TEST_F(GridSaveAsTest, ReferenceGridsWriteNumbersAndCheckWords)
{
    c().exec(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, CITY_NAME, OPEN_YEAR) VALUES ('Vvedenskoye', 'Moscow', 1771)"));
    w->dxNavBar->setActiveGroup(TfmMain::grpRefer);
    w->dxNavBarItemSOURClick(6);
    env.dialogs.answer(file("cemeteries.xlsx"));
    viewCommands(*w)->bnSaveAsDynaClick();
    const QStringList cemeteries = readXlsx(file("cemeteries.xlsx"));
    const QStringList row = rowWith(cemeteries, QStringLiteral("'Vvedenskoye'|11|s"));
    ASSERT_FALSE(row.isEmpty()) << cemeteries.join(u'\n').toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("1771"))) << row.join(u' ').toStdString();

    // The event types' menu mark is a check box: its word goes out.
    c().exec(QStringLiteral("UPDATE EVEN_TYPE SET IS_SHOW = 0 WHERE EVEN_TYPE_ID = 67"));
    w->dxNavBarItemSOURClick(2);
    env.dialogs.answer(file("types.txt"));
    viewCommands(*w)->bnSaveAsDynaClick();
    const QStringList lines = text(file("types.txt")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("Birth\tBIRT\tVital\tNo"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Burial\tBURI\tVital\tYes")));
    for (const QString& line : lines.mid(1)) {
        const QString mark = line.section(u'\t', -1);
        EXPECT_TRUE(mark == QStringLiteral("Yes") || mark == QStringLiteral("No")) << line.toStdString();
    }
}
