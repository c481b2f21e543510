// Opening and closing projects: recent list, reopening at start, failures, date settings, persons grid.
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/MainView.h"
#include "database/PersonEvents.h"
#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/ui/SideBar.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {
// Checks how the main window opens, closes and reopens projects, by driving it and then reading
// back the captions, dialogs, registry values and files it leaves. Each test has its own
// MainWindowEnv, in which it adds projects, starts the window and acts on it. Earlier sessions and
// damaged or foreign databases are imitated by writing to the settings file, or to a project file
// over a separate connection, before the window reads them. Tests that check saved settings close
// the window first.
const QString kMain = QStringLiteral("SOFTWARE\\KL\\fmMain");

// Returns the value of every CONFIG row with this name, so the length of the list tells a missing
// setting (0) from a duplicated one (2 or more). It opens its own connection and therefore sees
// what has been committed to the file, not what the window holds in memory.
QStringList configValues(const QString& file, const QString& name)
{
    db::Connection c;
    c.open(file);
    auto st = c.prepare(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"));
    st->bind(1, name);
    QStringList out;
    while (st->step())
        out << st->text(0);
    return out;
}
} // namespace

TEST(RecentList, NewestFirstWithoutDuplicatesAndAtMostTen)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), QStringLiteral("first notes"), 2);
    const int b = env.addProject(QStringLiteral("Beta"));
    TfmMain* w = env.start();
    w->openFromRecent(a);
    w->openFromRecent(b);
    // Opening Alpha again moves it to the top instead of adding a third entry: Alpha is 0, Beta is
    // 1 and there is no 2.
    w->openFromRecent(a);
    env.close();
    const QString recent = kMain + QStringLiteral("\\RecentList\\");
    EXPECT_EQ(env.reg(recent + QStringLiteral("0"), QStringLiteral("Caption")).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(env.reg(recent + QStringLiteral("1"), QStringLiteral("Caption")).toString(), QStringLiteral("Beta"));
    EXPECT_FALSE(env.reg(recent + QStringLiteral("2"), QStringLiteral("Caption")).isValid());
    EXPECT_EQ(env.reg(recent + QStringLiteral("0"), QStringLiteral("Tag")).toInt(), a);
    EXPECT_EQ(env.reg(recent + QStringLiteral("0"), QStringLiteral("ImageIndex")).toInt(), 38);
    EXPECT_EQ(env.reg(recent + QStringLiteral("0"), QStringLiteral("Pinned")).toInt(), 0);
    // The person count 2 and the notes are those given to addProject for Alpha.
    EXPECT_EQ(env.reg(recent + QStringLiteral("0"), QStringLiteral("Description")).toString(),
              QStringLiteral("Create date: 07.03.2024, Number of persons: 2 Project file: ") + env.projectFile(a)
                  + QStringLiteral(" \r\n Description: first notes"));

    // Eleven projects leave ten entries, newest first; "10" reads back after "9".
    std::vector<int> ids;
    for (int i = 0; i < 11; ++i)
        ids.push_back(env.addProject(QStringLiteral("P%1").arg(i)));
    w = env.start();
    for (int id : ids) {
        w->openFromRecent(id);
        EXPECT_EQ(w->fProjectID, id);
    }
    // With Alpha and Beta, thirteen projects have been opened; the ten newest remain, from P10 at
    // item 0 down to P1 at item 9.
    ASSERT_EQ(w->bvgcRecentProjectsGroup1->count(), 10);
    EXPECT_EQ(w->bvgcRecentProjectsGroup1->item(0)->text(), QStringLiteral("P10"));
    EXPECT_EQ(w->bvgcRecentProjectsGroup1->item(9)->text(), QStringLiteral("P1"));
    env.close();
    {
        // The block ends the QSettings object, which writes its changes to the file before the
        // window starts and reads it.
        QSettings s(env.registryFile(), QSettings::IniFormat);
        // A two-digit key is needed to test the order: sorted as text, "10" would come between "1"
        // and "2".
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/RecentList/10/Caption"), QStringLiteral("Eleventh"));
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/RecentList/10/Tag"), 999);
        // No project reopens, so the list stays as stored.
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/fProjectID"), -1);
    }
    w = env.start();
    // All eleven entries show, so the limit of ten is applied when a project is opened and not
    // when the stored list is read.
    ASSERT_EQ(w->bvgcRecentProjectsGroup1->count(), 11);
    // In text order the entry "10" would stand here instead of P8.
    EXPECT_EQ(w->bvgcRecentProjectsGroup1->item(2)->text(), QStringLiteral("P8"));
    EXPECT_EQ(w->bvgcRecentProjectsGroup1->item(10)->text(), QStringLiteral("Eleventh"));
}

TEST(Reopen, LastProjectOnItsPageAndRecord)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Family"), {}, 5);
    const int third = 3;
    {
        // These three values stand in for an earlier session that ended on the persons page with
        // the third person selected.
        QSettings s(env.registryFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/fProjectID"), id);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/pcMain.ActivePageIndex"), 1);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/recordID"), third);
    }
    TfmMain* w = env.start();
    EXPECT_EQ(w->fProjectID, id);
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
    EXPECT_EQ(w->currentRecordId(TfmMain::pgPers), third);
    EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("Person 3"));
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpPers), QStringLiteral("Persons (5)"));
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpFam), QStringLiteral("Families (0)"));
    env.close();
    EXPECT_EQ(env.reg(kMain, QStringLiteral("recordID")).toInt(), third);
    {
        db::Connection m;
        m.open(env.masterPath());
        // The person count is also kept in the master database, so it is read there, over a
        // separate connection, once the window has closed.
        EXPECT_EQ(m.scalar(QStringLiteral("SELECT PERS_COUNT FROM PROJ WHERE PROJ_ID = ?"), {{{}, id}}).toInt(), 5);
    }

    // A stored backstage page gives the persons page.
    {
        QSettings s(env.registryFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/pcMain.ActivePageIndex"), 7);
    }
    w = env.start();
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
    env.close();

    // With the file moved away: the start page, silently, and the project still in the recent list.
    QFile::rename(env.projectFile(id), env.projectFile(id) + QStringLiteral(".moved"));
    w = env.start();
    // The value -1 means that no project is open.
    EXPECT_EQ(w->fProjectID, -1);
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgStart);
    EXPECT_TRUE(env.dialogs.asked().empty());
    ASSERT_GE(w->bvgcRecentProjectsGroup1->count(), 1);
    // Qt::UserRole on a list item holds the project id, the number saved as Tag in the registry.
    EXPECT_EQ(w->bvgcRecentProjectsGroup1->item(0)->data(Qt::UserRole).toInt(), id);
    // With no project open the caption carries no count, whereas an open project without families
    // shows "Families (0)".
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpPers), QStringLiteral("Persons"));
}

TEST(Reopen, ExampleProjectBesideTheProgram)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Example"), {}, 1, true);
    {
        // Just the project id is stored, without a page or a record, and that is enough for the
        // project to reopen at start.
        QSettings s(env.registryFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/fProjectID"), id);
    }
    TfmMain* w = env.start();
    EXPECT_EQ(w->fProjectID, id);
}

TEST(OpenProject, FailuresLeaveTheOpenProjectAlone)
{
    MainWindowEnv env;
    const int good = env.addProject(QStringLiteral("Good"), {}, 2);
    const int gone = env.addProject(QStringLiteral("Gone"));
    // Removing the file leaves the project registered, so this id is known but cannot be opened;
    // 4242 below is not registered at all.
    QFile::remove(env.projectFile(gone));
    TfmMain* w = env.start();
    w->openFromRecent(good);
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    // Noted after the switch to the families group, so that a failed open which moved the user to
    // another page would show.
    const int page = w->pcMain->currentIndex();

    env.dialogs.answer(ui::Button::Ok);
    w->OpenProject(gone, false);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(env.dialogs.asked()[0].text, QStringLiteral("Failed to open the project, the project file ")
                                               + env.projectFile(gone) + QStringLiteral(" not found."));
    EXPECT_EQ(w->fProjectID, good);
    EXPECT_EQ(w->pcMain->currentIndex(), page);
    // The connection of the good project is still usable, so a failed open does not cost the user
    // the work in front of them.
    EXPECT_TRUE(dmMain->ADOConnection.isOpen());

    // An unknown id is ignored without a message: the number of dialogs stays at 1.
    w->OpenProject(4242, false);
    EXPECT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(w->fProjectID, good);
}

TEST(OpenProject, FailedUpgradeRollsBackAndClosesTheProject)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Old"));
    {
        // The connection lives in this block so that it is closed before the window opens the same
        // file.
        db::Connection c;
        c.open(env.projectFile(id));
        // The old version number makes opening run the upgrade, and the table dropped next makes
        // that upgrade fail.
        c.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = '181031' WHERE PARAM_NAME = 'VERSION'"));
        c.exec(QStringLiteral("DROP TABLE IF EXISTS DRAG_SESSION"));
    }
    TfmMain* w = env.start();
    // The answer must be ready beforehand, because the error dialog comes up inside
    // openFromRecent.
    env.dialogs.answer(ui::Button::Ok);
    w->openFromRecent(id);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    const QString text = env.dialogs.asked()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Возникла ошибка при обновлении структуры БД."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("написать в службу поддержки")));
    // The message includes the cause, here the name of the missing table.
    EXPECT_TRUE(text.contains(QStringLiteral("DRAG_SESSION"))) << text.toStdString();
    // Unlike a missing file, a failed upgrade ends with no project open, since the old one was
    // already being worked on.
    EXPECT_EQ(w->fProjectID, -1);
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgStart);
    EXPECT_FALSE(dmMain->ADOConnection.isOpen());
    // The stored version is still the old one, so the failed upgrade has not been recorded as
    // done.
    EXPECT_EQ(configValues(env.projectFile(id), QStringLiteral("VERSION")), QStringList{QStringLiteral("181031")});
}

TEST(OpenProject, DateSettingsAreCompletedAndDuplicatesMended)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Dates"));
    const QString file = env.projectFile(id);
    {
        db::Connection c;
        c.open(file);
        c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME IN ('DATE_FORMAT', 'JULIAN_DATE', 'DATE_STR_FORMAT')"));
    }
    TfmMain* w = env.start();
    w->openFromRecent(id);
    // Each of the three deleted settings is created again with the value 0.
    for (const char* key : {"DATE_FORMAT", "JULIAN_DATE", "DATE_STR_FORMAT"})
        EXPECT_EQ(configValues(file, QLatin1String(key)), QStringList{QStringLiteral("0")}) << key;
    w->CloseProject();
    w->openFromRecent(id);
    // The second opening must find the rows made by the first and not add them again.
    for (const char* key : {"DATE_FORMAT", "JULIAN_DATE", "DATE_STR_FORMAT"})
        EXPECT_EQ(configValues(file, QLatin1String(key)).size(), 1) << key;
    w->CloseProject();
    {
        db::Connection c;
        // The project was closed above, so the window holds no connection to the file while its
        // table is rebuilt.
        c.open(file);
        // A database from elsewhere whose CONFIG does not keep names unique.
        c.exec(QStringLiteral("ALTER TABLE CONFIG RENAME TO CONFIG_OLD; "
                              "CREATE TABLE CONFIG (PARAM_NAME TEXT, PARAM_VALUE TEXT); "
                              "INSERT INTO CONFIG SELECT PARAM_NAME, PARAM_VALUE FROM CONFIG_OLD; DROP TABLE CONFIG_OLD"));
        c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'DATE_FORMAT'"));
        // The two rows differ so that the result shows which one was kept: 4 is used and the row
        // with 0 is removed.
        c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('DATE_FORMAT', '4')"));
        c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('DATE_FORMAT', '0')"));
    }
    w->openFromRecent(id);
    EXPECT_EQ(w->fDateFormat, 4);
    // The window's field and the shared state both hold the format, and the two have to agree.
    EXPECT_EQ(mainState().fDateFormat, 4);
    // The file itself is mended, not just the value in memory.
    EXPECT_EQ(configValues(file, QStringLiteral("DATE_FORMAT")), QStringList{QStringLiteral("4")});
}

TEST(PersonsGrid, FactColumnsDefaultLayoutAndPerProjectLayout)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("WithFacts"), {}, 3);
    const int b = env.addProject(QStringLiteral("Plain"), {}, 1);
    {
        db::Connection c;
        c.open(env.projectFile(a));
        // A fact type is shown through a column of its own in PERS: COLUMN_NAME links the two, and
        // FACT_TYPE_NAME becomes the header text.
        c.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN COL_30 TEXT"));
        c.exec(QStringLiteral("UPDATE FACT_TYPE SET COLUMN_NAME = 'COL_30', SHOW_IN_TBL = 1, ACTIVE = 1, "
                              "FACT_TYPE_NAME = 'Blood group', COLUMN_TYPE = 'TEXT', COLUMN_SIZE = 20 "
                              "WHERE FACT_TYPE_ID = 1"));
    }
    TfmMain* w = env.start();
    w->openFromRecent(a);
    PersonsModel* m = w->persModel;
    QHeaderView* h = w->grdPers->horizontalHeader();
    const int col = m->columnOfField(QStringLiteral("COL_30"));
    ASSERT_GE(col, 0);
    EXPECT_EQ(m->headerData(col, Qt::Horizontal).toString(), QStringLiteral("Blood group"));
    EXPECT_FALSE(h->isSectionHidden(col));
    // Without a saved layout the grid follows the default table.
    struct Col {
        const char* field;
        int index;
        int width;
        bool visible;
    };
    for (const Col& c : {Col{"PERS_ID", 0, 34, true}, Col{"DISPLAY_NAME", 2, 300, true}, Col{"SURN", 4, 95, false},
                         Col{"AGE", 15, 65, true}, Col{"MODIFY_DATE", 25, 112, false}}) {
        // The logical index is the model's column and stays fixed; the visual index is where the
        // header shows it, which is what the default layout sets.
        const int logical = m->columnOfField(QLatin1String(c.field));
        ASSERT_GE(logical, 0) << c.field;
        EXPECT_EQ(h->visualIndex(logical), c.index) << c.field;
        EXPECT_EQ(h->isSectionHidden(logical), !c.visible) << c.field;
        if (c.visible) {
            // A default width gives way to the readable width when that is larger, so PERS_ID is
            // 34 wide unless its content needs more. Hidden columns are left out because Qt
            // reports their size as 0.
            EXPECT_EQ(h->sectionSize(logical), std::max(c.width, w->persPage->readableWidth(logical))) << c.field;
        }
    }
    EXPECT_EQ(m->headerData(m->columnOfField(QStringLiteral("DISPLAY_NAME")), Qt::Horizontal).toString(),
              QStringLiteral("Full Name"));

    // This project's own arrangement comes back for it only.
    h->resizeSection(m->columnOfField(QStringLiteral("DISPLAY_NAME")), 222);
    // Switching projects has to save the 222 for the first project before the second one's layout
    // is applied.
    w->openFromRecent(b);
    // The second project's PERS has no COL_30, and columnOfField answers with a negative number
    // for an unknown field.
    EXPECT_LT(w->persModel->columnOfField(QStringLiteral("COL_30")), 0);
    EXPECT_EQ(h->sectionSize(w->persModel->columnOfField(QStringLiteral("DISPLAY_NAME"))), 300);
    w->openFromRecent(a);
    EXPECT_EQ(h->sectionSize(w->persModel->columnOfField(QStringLiteral("DISPLAY_NAME"))), 222);
    env.close();
    // The project id is part of the registry key, which keeps the layouts of different projects
    // apart.
    EXPECT_EQ(env.reg(kMain + QStringLiteral("\\grdPersTableViewV2_%1\\DISPLAY_NAME").arg(a), QStringLiteral("Width"))
                  .toInt(),
              222);
}

// Opening a project fills what the pages and editors look values up in from
// that project, and switching projects leaves nothing of the one before.
TEST(OpenProject, ListsAndCodedValuesComeFromTheOpenProject)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"));
    const int b = env.addProject(QStringLiteral("Beta"));
    {
        db::Connection c;
        c.open(env.projectFile(b));
        // Kind 77 and place 9001 exist in Beta alone, so finding them under Alpha, or missing them
        // under Beta, would reveal a list from the wrong project.
        c.exec(QStringLiteral("INSERT INTO DICT_VAL (DICT_TYPE, DICT_ID, DICT_VALUE, IMAGE_INDEX, SORT_NO) "
                              "VALUES (10, 77, 'Beta kind', -1, 99)"));
        c.exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, LONG_NAME, SHORT_NAME) VALUES (9001, 'Betatown', 'B')"));
    }
    // Counts in the project file itself, over a separate connection, to give a figure that does
    // not come from the lists under test.
    auto dictCount = [&env](int project) {
        db::Connection c;
        c.open(env.projectFile(project));
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM DICT_VAL WHERE DICT_TYPE = 10")).toInt();
    };
    // Without this, an empty list would match an empty table and the comparisons below would prove
    // nothing.
    ASSERT_GT(dictCount(a), 0);

    TfmMain* w = env.start();
    TdmMain* dm = dmMain;
    const std::vector<db::Query*> lists = {dm->qryPlaceList, dm->qryDyna, dm->qryPlaceType, dm->qryCountry};
    w->openFromRecent(a);
    for (db::Query* q : lists)
        EXPECT_TRUE(q->active()) << q->objectName().toStdString();
    // Dates were read once, into the date cache.
    EXPECT_FALSE(dm->qryDates->active());
    EXPECT_EQ(dm->edrepFamType.count(), dictCount(a));
    // A code that the open project does not have gives an empty text.
    EXPECT_EQ(GetEditRepoDescription(dm->edrepFamType, 77), QString());
    EXPECT_FALSE(dm->qryPlaceList->locate(QStringLiteral("PLACE_ID"), 9001));

    w->openFromRecent(b);
    EXPECT_EQ(dm->edrepFamType.count(), dictCount(b));
    EXPECT_EQ(GetEditRepoDescription(dm->edrepFamType, 77), QStringLiteral("Beta kind"));
    EXPECT_TRUE(dm->qryPlaceList->locate(QStringLiteral("PLACE_ID"), 9001));

    // Closing must deactivate the lists as well, or their rows would outlive the project they came
    // from.
    w->CloseProject();
    for (db::Query* q : lists)
        EXPECT_FALSE(q->active()) << q->objectName().toStdString();
}

// The data module's handlers write into the window through the view it registers.
TEST(OpenProject, DataModuleWritesReachTheWindow)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Family"), {}, 3);
    TfmMain* w = env.start();
    // The window registers itself as the view at start; the data module reaches it through this
    // pointer.
    ASSERT_EQ(mainView(), w);
    w->openFromRecent(id);
    TdmMain* dm = dmMain;

    // Both ways of counting give one caption for the same group and count.
    dm->UpdateNavCounts(dm->qryDoc, QStringLiteral("DOC_ID"));
    // Kept before UpdateNavBarCounts writes the same caption, so that the two results can be
    // compared.
    const QString fromDataModule = w->dxNavBar->groupCaption(TfmMain::grpDoc);
    w->UpdateNavBarCounts();
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpDoc), fromDataModule);
    const int docs = dm->ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM DOC")).toInt();
    EXPECT_EQ(fromDataModule, navGroupCaption(GetUIString(LocRes::sFotoDocs), docs));

    // The row is deleted by plain SQL, without going through qryPers, and the new caption must
    // still count it: 3 persons less 1 gives "Persons (2)".
    dm->ADOConnection.exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID = (SELECT MIN(PERS_ID) FROM PERS)"));
    dm->UpdateNavCounts(dm->qryPers, QStringLiteral("PERS_ID"));
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpPers), QStringLiteral("Persons (2)"));

    // The image is encoded to PNG bytes in memory, the form in which setRewardImage takes it.
    QByteArray png;
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    w->setRewardImage(png);
    // isHidden reports the label's own state, while isVisible would also depend on whether its
    // parents are shown.
    EXPECT_FALSE(w->imgReward->isHidden());
    EXPECT_EQ(w->imgReward->pixmap().size(), QSize(4, 4));
    // Empty data hides the label instead of leaving the previous picture.
    w->setRewardImage({});
    EXPECT_TRUE(w->imgReward->isHidden());

    env.close();
    // Closing takes the registration back, so that no pointer to a destroyed window remains.
    EXPECT_EQ(mainView(), nullptr);
}
