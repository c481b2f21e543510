// "Save as" of the real pages' lists: the places tree, the tasks grid and the
// reference books' grids write numbers as numbers and the words of what they
// show as icons or checks; only texts get the formula guard.
#include "MainWindowEnv.h"

#include "common/dates/DateClock.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/commands/ViewCommands.h"
#include "mainwindow/pages/PlacesCommands.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "mainwindow/pages/TreeExport.h"
#include "mainwindow/pages/TasksPage.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridView.h"
#include "platform/ui/SideBar.h"
#include "support/InterfaceLanguages.h"
#include "support/ProjectFixture.h"
#include "support/XlsxRead.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;
using kl::test::readXlsx;

namespace {

// Opens a new project under a fixed clock for each test. The tests put rows in with SQL, save a
// list to a file in the environment's home folder and read that file back, as sheet rows for xlsx
// and as plain text otherwise. TearDown undoes the process-wide settings, which would otherwise
// reach the next test.
class GridSaveAsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the window starts, so nothing it works out from today's date depends on the
        // day of the run.
        setDateClock(QDateTime(QDate(2024, 5, 15), QTime(10, 30)));
        w = env.start();
        w->openFromRecent(env.addProject(QStringLiteral("Lists")));
    }
    void TearDown() override
    {
        // The tasks test replaces an editor hook in this shared object, so it is put back to its
        // default here.
        mainHooks().editors = EditorHost{};
        setDateClock(std::nullopt);
        env.close();
    }
    db::Connection& c() const { return dmMain->ADOConnection; }
    QString file(const char* name) const { return QDir(env.homeDir()).filePath(QString::fromLatin1(name)); }
    // A file that cannot be opened reads as an empty text, so a failed save shows up in the checks
    // on the contents.
    static QString text(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The row of a read-back sheet whose cells include `cell`.
    static QStringList rowWith(const QStringList& rows, const QString& cell)
    {
        // Compares whole cells, not parts of them: "Tula" does not find a cell "Tula region". The
        // first match wins, and with no match the list is empty, which callers check before they
        // use the row.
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
    // One place has a negative coordinate and the other a name that starts with a minus, so the
    // guard must tell a number from a text by its type and not by its first character.
    c().exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, LATITUDE, LONGITUDE) "
                            "VALUES (1, 6, 'New York', 'New York', 40.7128, -74.006), "
                            "(1, 6, '-Minus town', '-Minus town', NULL, NULL)"));
    w->SwitchMainPage(TfmMain::pgRefer);
    w->dxNavBarItemSOURClick(3);
    PlacesPage* page = w->placesPage;
    ASSERT_TRUE(page);

    page->commands().saveTree(file("places.xlsx"), QStringLiteral("xlsx"));
    const QStringList rows = readXlsx(file("places.xlsx"));
    // A text cell reads back as its quoted text, its length and "s", so 'New York' has length 8. A
    // number reads back bare, which is how the two checks below tell 40.7128 from a text of the
    // same digits.
    const QStringList york = rowWith(rows, QStringLiteral("'New York'|8|s"));
    ASSERT_FALSE(york.isEmpty()) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(york.contains(QStringLiteral("40.7128")));
    EXPECT_TRUE(york.contains(QStringLiteral("-74.006")));

    page->commands().saveTree(file("places.csv"), QStringLiteral("csv"));
    const QString csv = text(file("places.csv"));
    // The commas directly before both figures show that neither has a quote or a guard in front.
    EXPECT_TRUE(csv.contains(QStringLiteral(",40.7128,-74.006"))) << csv.toStdString();
    // A text that starts like a formula keeps its guard.
    EXPECT_TRUE(csv.contains(QStringLiteral("'-Minus town")));
    EXPECT_FALSE(csv.contains(QStringLiteral("'-74.006")));
    // This is the same double written with 17 digits; the file must hold the short form.
    EXPECT_FALSE(csv.contains(QStringLiteral("40.712800000000001")));
}

// The file holds the columns the places tree shows, in its order: no hidden
// key columns, and a column the user hid or moved is left out or moved.
TEST_F(GridSaveAsTest, PlacesTreeWritesItsVisibleColumnsOnly)
{
    c().exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, LATITUDE, LONGITUDE) "
                            "VALUES (1, 6, 'Tula', 'Tula', 54.193, 37.617)"));
    w->SwitchMainPage(TfmMain::pgRefer);
    w->dxNavBarItemSOURClick(3);
    PlacesPage* page = w->placesPage;
    ASSERT_TRUE(page);
    QHeaderView* header = page->tlPlace->header();
    const QAbstractItemModel* m = page->tlPlace->model();
    // The captions the tree shows, in its order.
    auto shown = [&] {
        // Walks the columns by their position on screen and turns each into its model index,
        // skipping hidden ones. It reads the header afresh at each call, so it follows the changes
        // the cases make.
        QStringList out;
        for (int v = 0; v < header->count(); ++v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                out << m->headerData(header->logicalIndex(v), Qt::Horizontal).toString();
        return out;
    };
    // The cases build on each other: the full name stays hidden when the longitude is moved to the
    // front.
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"as it opens", [] {}},
        {"full name hidden", [&] { header->setSectionHidden(2, true); }},
        {"longitude moved first", [&] { header->moveSection(header->visualIndex(5), 0); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The change has to come before the save, since the file is compared with the header as it
        // now stands.
        k.change();
        page->commands().saveTree(file("places.txt"), QStringLiteral("txt"));
        // Every line ends in CR LF, so the split leaves an empty piece after the last one, which
        // is dropped. The first line holds the captions.
        const QStringList lines = text(file("places.txt")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.front().split(u'\t'), shown());
        // Empty cells still count in the split, so a hidden column left in the data rows but not
        // in the captions would be noticed here.
        for (const QString& line : lines)
            EXPECT_EQ(line.split(u'\t').size(), shown().size()) << line.toStdString();
        EXPECT_FALSE(lines.front().contains(QStringLiteral("PLACE_ID")));
        EXPECT_FALSE(lines.front().contains(QStringLiteral("PARENT_ID")));
    }
    // The last case: longitude first, then the name.
    const QStringList tula = rowWith(text(file("places.txt")).split(QStringLiteral("\r\n")), QStringLiteral("Tula"));
    ASSERT_FALSE(tula.isEmpty());
    // The captions were compared in the loop; this shows that the values moved along with their
    // caption.
    EXPECT_EQ(tula.front(), QStringLiteral("37.617"));
}

// The dialog's title and file types are in the interface language; the real
// dialog looked at in three languages, the toolkit's own texts in it too (its
// places, its buttons' tips, the type of a folder).
TEST_F(GridSaveAsTest, SaveDialogInTheInterfaceLanguage)
{
    test::ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    // The expected words are written out here and not fetched from the program's strings, so a
    // missing translation cannot match itself.
    const struct {
        int locale;
        const char* name;
        const char* title;
        const char* csv;
        const char* text;
        const char* computer;
        const char* back;
    } cases[] = {
        {0, "en", "Save table as...", "CSV files (*.csv)", "Text file (*.txt)", "Computer", "Back"},
        {1049, "ru", "Сохранить таблицу как...", "Файлы CSV (*.csv)", "Текстовый файл (*.txt)", "Компьютер", "Назад"},
        {1058, "uk", "Зберегти таблицю як...", "Файли CSV (*.csv)", "Текстовий файл (*.txt)", "Комп'ютер", "Назад"},
    };
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        shipped.use(k.locale);
        // An empty answer stands for a cancelled dialog, so askTableFile() returns an empty path
        // while the request is still recorded for the checks below.
        env.dialogs.answer(QString());
        EXPECT_TRUE(askTableFile(w).path.isEmpty());
        const ui::ScriptedDialogs::Asked& asked = env.dialogs.asked().back();
        EXPECT_EQ(asked.kind, QStringLiteral("save"));
        EXPECT_EQ(asked.caption, QString::fromUtf8(k.title));
        // The filter is a run of caption and pattern pairs. Ten parts make five file types, with
        // captions at even places and patterns at odd ones: part 0 is the CSV caption, part 1 its
        // "*.csv".
        const QStringList parts = asked.filter.split(u'|');
        ASSERT_EQ(parts.size(), 10) << asked.filter.toStdString();
        EXPECT_EQ(parts[0], QString::fromUtf8(k.csv));
        EXPECT_EQ(parts[2], QString::fromUtf8(k.text));
        EXPECT_EQ(parts[1], QStringLiteral("*.csv"));
        EXPECT_EQ(parts[9], QStringLiteral("*.xlsx"));
        if (k.locale == 0) {
            EXPECT_FALSE(asked.caption.contains(cyrillic));
            EXPECT_FALSE(asked.filter.contains(cyrillic)) << asked.filter.toStdString();
        }

        // The real dialog, as the user sees it.
        ui::setDialogProvider(nullptr);
        // The timer's callback fills these while the dialog is open; they are checked after
        // askTableFile() has returned.
        QString title, place, backTip, folderType;
        bool placeWhole = false, dateWhole = false;
        QStringList types;
        QTimer look;
        // askTableFile() blocks while the dialog is up, so the dialog can be looked at just from
        // its own event loop. The timer fires there, and a tick that comes before the dialog
        // exists returns and leaves the next one to try.
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            // The timer repeats, and the long waits below must not be started a second time.
            look.stop();
            title = d->windowTitle();
            types = d->nameFilters();
            d->setDirectory(test::binDir());
            d->resize(760, 460);
            if (auto* places = d->findChild<QAbstractItemView*>(QStringLiteral("sidebar")); places && places->model())
                place = places->model()->index(0, 0).data().toString();
            if (auto* back = d->findChild<QToolButton*>(QStringLiteral("backButton")))
                backTip = back->toolTip();
            // The program's folder holds folders; the list fills as the folder is read.
            auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            // The folder's contents arrive in the background, so the rows are searched again until
            // TEMPLATES appears or 20 seconds pass. Column 0 is the name and column 2 the type.
            kl::test::waitFor(
                [&] {
                    const QAbstractItemModel* m = list ? list->model() : nullptr;
                    for (int row = 0; m && row < m->rowCount(list->rootIndex()); ++row) {
                        const QModelIndex name = m->index(row, 0, list->rootIndex());
                        if (name.data().toString() == QLatin1String("TEMPLATES"))
                            folderType = m->index(row, 2, list->rootIndex()).data().toString();
                    }
                    return !folderType.isEmpty();
                },
                20000);
            // Places and dates are not cut short (the sizes are fitted once the dialog shows).
            auto* places = d->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
            kl::test::waitFor(
                [&] {
                    // The panel must have room for the text and its icon together.
                    placeWhole = places
                        && places->viewport()->width()
                            >= places->fontMetrics().horizontalAdvance(place) + places->iconSize().width();
                    if (list && list->model() && list->model()->rowCount(list->rootIndex()) > 0) {
                        const QString date = list->model()->index(0, 3, list->rootIndex()).data().toString();
                        // The date column must be wider than its text; an empty date does not
                        // count, as it would fit in any width.
                        dateWhole = !date.isEmpty()
                            && list->header()->sectionSize(3) > list->fontMetrics().horizontalAdvance(date);
                    }
                    return placeWhole && dateWhole;
                },
                20000);
            const QString folder = test::binDir() + QStringLiteral("../screenshots");
            QDir().mkpath(folder);
            d->grab().save(folder + QStringLiteral("/grid-save-as-%1.png").arg(QLatin1String(k.name)));
            // Closes the dialog as a cancel. Without it askTableFile() would not return.
            d->reject();
        });
        // Has to start before the blocking call on the next line.
        look.start(20);
        EXPECT_TRUE(askTableFile(w).path.isEmpty());
        // The scripted answers are needed again by the next language and by the environment.
        ui::setDialogProvider(&env.dialogs);
        EXPECT_EQ(title, QString::fromUtf8(k.title));
        ASSERT_FALSE(types.isEmpty());
        EXPECT_TRUE(types.front().startsWith(QString::fromUtf8(k.csv))) << types.front().toStdString();
        EXPECT_EQ(place, QString::fromUtf8(k.computer));
        EXPECT_EQ(backTip, QString::fromUtf8(k.back));
        EXPECT_TRUE(placeWhole);
        EXPECT_TRUE(dateWhole);
        EXPECT_EQ(folderType, k.locale == 0 ? QStringLiteral("Folder") : GetUIString(sFolder));
        // Cyrillic must appear exactly when the language is not English, which catches a string
        // that fell back to English and so matched itself in the line above.
        EXPECT_EQ(folderType.contains(cyrillic), k.locale != 0) << folderType.toStdString();
    }
}

TEST_F(GridSaveAsTest, TasksGridWritesWordsForItsIconsAndNumbersForItsFigures)
{
    // Replaces the task editor with one that reports false, so no editor window can open and hold
    // up the test.
    mainHooks().editors.ShowTask = [](int, int, int&) { return false; };
    // One task is finished and has a due date; the other is unfinished, has none, and its subject
    // starts like a formula.
    c().exec(QStringLiteral("INSERT INTO TASK (SUBJECT, STATUS, COMPLETED, PRIORITY, DUE_DATE) VALUES "
                            "('Parish books', 2, 100, 2, '2024-05-01'), ('=Census', 1, 40, 0, NULL)"));
    w->dxNavBar->setActiveGroup(TfmMain::grpTodo);
    TasksPage* page = w->tasksPage;
    ASSERT_TRUE(page);
    // The tasks were inserted by SQL, so the page is told to load them.
    page->refreshTasks(-1);
    ASSERT_GE(page->grdTask->model()->rowCount(), 2);
    // The list's own Save As, as the ribbon runs it.
    env.dialogs.answer(file("tasks.xlsx"));
    viewCommands(*w)->bnSaveAsDynaClick();
    const QStringList rows = readXlsx(file("tasks.xlsx"));
    ASSERT_GE(rows.size(), 3) << rows.join(u'\n').toStdString();
    const QStringList books = rowWith(rows, QStringLiteral("'Parish books'|12|s"));
    ASSERT_FALSE(books.isEmpty()) << rows.join(u'\n').toStdString();
    // The progress goes out as a bare number, while the due date goes out as a text of 10
    // characters, day first: 2024-05-01 becomes 01.05.2024.
    EXPECT_TRUE(books.contains(QStringLiteral("100"))) << books.join(u' ').toStdString();
    EXPECT_TRUE(books.contains(QStringLiteral("'01.05.2024'|10|s"))) << books.join(u' ').toStdString();
    // The words come from the same objects that export them, so the test does not depend on their
    // wording. The two checks for empty text keep the search below from being about nothing.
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
    // The length of 7 shows that the sheet holds "=Census" with no guard character added; the
    // outer quotes belong to the reader's notation.
    const QStringList census = rowWith(rows, QStringLiteral("'=Census'|7|s"));
    EXPECT_TRUE(census.contains(QStringLiteral("40"))) << census.join(u' ').toStdString();

    // The flag goes out as the word of the mark the grid shows, never its code.
    const QStringList flags = GetUIString(sTaskFlagWords).split(u'|');
    // The words are split by "|" and a flag's code is its index, so seven words cover codes 0 to
    // 6.
    ASSERT_EQ(flags.size(), 7);
    env.dialogs.answer(file("tasks.txt"));
    viewCommands(*w)->bnSaveAsDynaClick();
    const QStringList lines = text(file("tasks.txt")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    // The column is found by its caption, so the test does not depend on where the grid puts it.
    const int flag = static_cast<int>(lines.front().split(u'\t').indexOf(GetUIString(sFlag)));
    ASSERT_GE(flag, 0) << lines.front().toStdString();
    const struct {
        const char* subject;
        int code; // done; no due date
    } marks[] = {{"Parish books", 6}, {"=Census", 4}};
    for (const auto& k : marks) {
        // In the text file a subject that starts like a formula carries a leading apostrophe. The
        // plain subject is tried first, which finds "Parish books"; "=Census" may be found as
        // "'=Census".
        const QStringList row = rowWith(lines, QLatin1String(k.subject)).isEmpty()
                                    ? rowWith(lines, QLatin1Char('\'') + QLatin1String(k.subject))
                                    : rowWith(lines, QLatin1String(k.subject));
        // Also fails for a row that was not found, and keeps row[flag] within range.
        ASSERT_GT(row.size(), flag) << k.subject;
        EXPECT_EQ(row[flag], flags[k.code]) << k.subject;
        // Checks the function by itself as well as the file: code 6 must give the last of the
        // seven words.
        EXPECT_EQ(taskFlagWord(k.code), flags[k.code]);
    }
    // No value, or a code past the last word, gives an empty text and does not index outside the
    // list.
    EXPECT_EQ(taskFlagWord(QVariant()), QString());
    EXPECT_EQ(taskFlagWord(9), QString());
}

TEST_F(GridSaveAsTest, ReferenceGridsWriteNumbersAndCheckWords)
{
    c().exec(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, CITY_NAME, OPEN_YEAR) VALUES ('Vvedenskoye', 'Moscow', 1771)"));
    w->dxNavBar->setActiveGroup(TfmMain::grpRefer);
    w->dxNavBarItemSOURClick(6);
    env.dialogs.answer(file("cemeteries.xlsx"));
    viewCommands(*w)->bnSaveAsDynaClick();
    const QStringList cemeteries = readXlsx(file("cemeteries.xlsx"));
    // Vvedenskoye has 11 letters, so the cell is a text without additions; the year below must
    // read back bare, as a number.
    const QStringList row = rowWith(cemeteries, QStringLiteral("'Vvedenskoye'|11|s"));
    ASSERT_FALSE(row.isEmpty()) << cemeteries.join(u'\n').toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("1771"))) << row.join(u' ').toStdString();

    // The event types' menu mark is a check box: its word goes out.
    c().exec(QStringLiteral("UPDATE EVEN_TYPE SET IS_SHOW = 0 WHERE EVEN_TYPE_ID = 67"));
    // The mark was changed before this list is opened, so the list loads with it. Birth then goes
    // out as No, while Burial still shows Yes.
    w->dxNavBarItemSOURClick(2);
    env.dialogs.answer(file("types.txt"));
    viewCommands(*w)->bnSaveAsDynaClick();
    const QStringList lines = text(file("types.txt")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2);
    // The line is compared whole, so the order of its four columns and the tabs between them count
    // too.
    EXPECT_TRUE(lines.contains(QStringLiteral("Birth\tBIRT\tVital\tNo"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Burial\tBURI\tVital\tYes")));
    // Skips the captions, then takes the last column of each row: a mark written as 0 or 1, or
    // left empty, fails here.
    for (const QString& line : lines.mid(1)) {
        const QString mark = line.section(u'\t', -1);
        EXPECT_TRUE(mark == QStringLiteral("Yes") || mark == QStringLiteral("No")) << line.toStdString();
    }
}
