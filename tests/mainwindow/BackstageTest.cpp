// The backstage: galleries, opening, the author record, deleting, and the archive offer at close.
#include "MainWindowEnv.h"

#include "common/dates/DateClock.h"
#include "database/TdmMain.h"
#include "database/newproject/TfmNewProj.h"
#include "database/projects/KeptFiles.h"
#include "mainwindow/backstage/ArchiveCopy.h"
#include "platform/ui/ModalRunner.h"
#include "mainwindow/backstage/Backstage.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"
#include "platform/zip/ZipArchive.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// The texts of the items in list order, so that one comparison checks content, number and order
// together.
QStringList captions(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Writes to the master database over a connection of its own. The tests call it before the window
// starts, so the galleries find the group when they are filled.
void setGroup(MainWindowEnv& env, int projectId, int group)
{
    db::Connection m;
    m.open(env.masterPath());
    m.exec(QStringLiteral("UPDATE PROJ SET GROUP_ID = ? WHERE PROJ_ID = ?"), {{{}, group}, {{}, projectId}});
}

// Returns every value stored under the name, not just the first: an empty list means no row, and
// two entries would reveal a row that was added where it should have been replaced.
QStringList config(const QString& file, const QString& name)
{
    db::Connection c;
    c.open(file);
    QStringList out;
    auto st = c.prepare(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"));
    st->bind(1, name);
    while (st->step())
        out << st->text(0);
    return out;
}

// Finds the item by the project id kept in Qt::UserRole, since captions need not be unique. The
// row is made both current and selected. An id not in the list leaves the selection as it was.
void selectItem(QListWidget* list, int projectId)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == projectId) {
            list->setCurrentRow(i);
            list->item(i)->setSelected(true);
        }
}

} // namespace

// Group 2 goes to the writers. Group 1 goes to the politicians, and so does group 5, which has no
// list of its own here. With examples but no projects of the user, Open leads to the examples.
TEST(Backstage, ExamplesOnlyOpenOnExamplesAndGroups)
{
    MainWindowEnv env;
    const int e1 = env.addProject(QStringLiteral("Politician"), {}, 0, true);
    const int e2 = env.addProject(QStringLiteral("Writer"), {}, 0, true);
    const int e5 = env.addProject(QStringLiteral("Other"), {}, 0, true);
    setGroup(env, e1, 1);
    setGroup(env, e2, 2);
    setGroup(env, e5, 5);
    TfmMain* w = env.start();
    Backstage* b = w->backstage;
    w->showBackstage();
    EXPECT_EQ(b->currentTab(), Backstage::tabOpen);
    EXPECT_EQ(captions(b->examplesWriters), QStringList({QStringLiteral("Writer")}));
    EXPECT_EQ(captions(b->examplesPolitic), QStringList({QStringLiteral("Politician"), QStringLiteral("Other")}));
    EXPECT_EQ(b->galleryAll->count(), 0);
    // showBackstage() works as a switch: called while the backstage is shown, it closes it.
    w->showBackstage(); // close
    b->bnOpenProjLogoClick();
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgBackStage);
    EXPECT_EQ(b->checkedLocation(), Backstage::locExamples);
    EXPECT_EQ(b->locationPanes->currentIndex(), Backstage::locExamples);

    // An example opens from its relative path, and the backstage closes.
    b->bvgcRecentProjectsItemClick(e2);
    EXPECT_EQ(w->fProjectID, e2);
    EXPECT_NE(w->pcMain->currentIndex(), TfmMain::pgBackStage);
}

// With no example project in the master database, the examples are not
// offered: no empty location, and the start page's Open shows the recent list.
TEST(Backstage, NoExamplesNoExamplesLocation)
{
    MainWindowEnv env;
    TfmMain* w = env.start();
    Backstage* b = w->backstage;
    w->showBackstage();
    EXPECT_TRUE(b->bvgcLocations->item(Backstage::locExamples)->isHidden());
    EXPECT_FALSE(b->bvgcLocations->item(Backstage::locRecent)->isHidden());
    w->showBackstage(); // close
    b->bnOpenProjLogoClick();
    EXPECT_EQ(b->checkedLocation(), Backstage::locRecent);
}

// The list shows the user's projects with their descriptions, and a double click opens the
// selected one. Opening sets fProjectID and leaves the backstage.
TEST(Backstage, UserProjectsListedWithDescriptionsAndOpened)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), QStringLiteral("notes A"), 3);
    const int b2 = env.addProject(QStringLiteral("Beta"), QStringLiteral("notes B"));
    TfmMain* w = env.start();
    Backstage* b = w->backstage;
    b->bnOpenProjLogoClick();
    EXPECT_EQ(b->checkedLocation(), Backstage::locRecent);
    ASSERT_EQ(captions(b->galleryAll), QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    // The description is kept apart from the caption, in the role after the project id. The count
    // of 3 is the number of persons the project was made with.
    EXPECT_EQ(b->galleryAll->item(0)->data(Qt::UserRole + 1).toString(),
              QStringLiteral("Create date: 07.03.2024, Number of persons: 3 Project file: %1 \r\n Description: notes A")
                  .arg(env.projectFile(a)));
    // Nothing checked: nothing opens.
    b->galleryAll->clearSelection();
    // The list is emptied of its selection first, so the double click finds no project and
    // fProjectID keeps -1, the value for none.
    b->dxRibbonBackstageViewGalleryControl1DblClick();
    EXPECT_EQ(w->fProjectID, -1);
    selectItem(b->galleryAll, b2);
    b->dxRibbonBackstageViewGalleryControl1DblClick();
    EXPECT_EQ(w->fProjectID, b2);
    EXPECT_NE(w->pcMain->currentIndex(), TfmMain::pgBackStage);
    // A project open: the backstage fills and shows the author panel.
    b->bnAuthorClick(2);
    w->showBackstage();
    EXPECT_EQ(b->infoPanes->currentIndex(), 0);
}

// Saving again has to change the author's row, not add another. The values contain both kinds of
// quotes and Cyrillic letters, which must come back unchanged from the database.
TEST(Backstage, AuthorSavedTwiceIsOneRowAsTyped)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"));
    TfmMain* w = env.start();
    w->openFromRecent(a);
    Backstage* b = w->backstage;
    b->bnAuthorClick(1);
    b->submEdits[0]->setText(QStringLiteral("O'Brien \"Jr\""));
    b->submEdits[2]->setText(QStringLiteral("Дублин"));
    b->bnSaveSubmClick();
    // Only the e-mail is new in the second save; one row with both the old name and the new
    // address proves it was updated.
    b->submEdits[10]->setText(QStringLiteral("a@b.c"));
    b->bnSaveSubmClick();
    db::Connection& p = dmMain->ADOConnection;
    EXPECT_EQ(p.scalar(QStringLiteral("SELECT COUNT(*) FROM SUBMITTER")).toInt(), 1);
    EXPECT_EQ(p.scalar(QStringLiteral("SELECT SUBM_NAME FROM SUBMITTER")).toString(), QStringLiteral("O'Brien \"Jr\""));
    EXPECT_EQ(p.scalar(QStringLiteral("SELECT CITY FROM SUBMITTER")).toString(), QStringLiteral("Дублин"));
    EXPECT_EQ(p.scalar(QStringLiteral("SELECT EMAIL FROM SUBMITTER")).toString(), QStringLiteral("a@b.c"));
    // The silhouette is never stored.
    EXPECT_TRUE(p.scalar(QStringLiteral("SELECT AVATAR FROM SUBMITTER")).isNull());
    // Of two rows the first is the author, and it keeps its own avatar apart from the second's.
    p.exec(QStringLiteral("INSERT INTO SUBMITTER (SUBM_NAME, AVATAR) VALUES ('Second', X'0102')"));
    b->bnAuthorClick(1);
    EXPECT_EQ(b->submEdits[0]->text(), QStringLiteral("O'Brien \"Jr\""));
    // The length is given because the data is bytes, not text: 1 for \x89, 3 for PNG, 1 for the
    // dash and 5 for "bytes" make the 10 checked below.
    b->avatarBytes = QByteArray("\x89PNG-bytes", 10);
    b->bnSaveSubmClick();
    EXPECT_EQ(p.scalar(QStringLiteral("SELECT AVATAR FROM SUBMITTER WHERE SUBM_NAME = 'Second'")).toByteArray(),
              QByteArray("\x01\x02", 2));
    // The author is the row with the lowest SUBM_ID. LENGTH counts the bytes of a blob, so 10
    // means the avatar arrived whole.
    EXPECT_EQ(p.scalar(QStringLiteral("SELECT LENGTH(AVATAR) FROM SUBMITTER WHERE SUBM_ID = "
                                      "(SELECT MIN(SUBM_ID) FROM SUBMITTER)"))
                  .toInt(),
              10);
}

// The figures are reckoned once for each opening of the backstage. Moving between its panels keeps
// them, even if the project has changed meanwhile.
TEST(Backstage, StatisticsRecomputedOnReopenOnly)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"), {}, 4);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    Backstage* b = w->backstage;
    w->showBackstage();
    b->bnAuthorClick(2);
    EXPECT_EQ(b->grdPersonCommon->item(0, 0)->text(), QStringLiteral("4"));
    EXPECT_GT(b->cbFields->count(), 5);
    EXPECT_GT(b->grdPersStat->rowCount(), 0);
    // The fifth person goes straight into the file, past the window, so no message from the
    // program can cause the figures to be renewed.
    MainWindowEnv::addPersons(env.projectFile(a), 1);
    b->bnAuthorClick(1);
    b->bnAuthorClick(2);
    EXPECT_EQ(b->grdPersonCommon->item(0, 0)->text(), QStringLiteral("4"));
    // The first call closes the backstage and the second opens it; only then does 4 become 5.
    w->showBackstage();
    w->showBackstage();
    b->bnAuthorClick(2);
    EXPECT_EQ(b->grdPersonCommon->item(0, 0)->text(), QStringLiteral("5"));
}

// Three rounds: refused, a project that is not open, and the open one. Deleting must remove the
// file, the row in the master database and the items in both lists, and only the last round may
// close a project.
TEST(Backstage, DeleteClosesTheOpenProjectAndRemovesItsItems)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"));
    const int b2 = env.addProject(QStringLiteral("Beta"));
    TfmMain* w = env.start();
    w->openFromRecent(a);
    w->openFromRecent(b2);
    Backstage* b = w->backstage;
    w->showBackstage();
    // The path is taken while the project still exists, to look for the file once it is gone.
    const QString fileA = env.projectFile(a);
    // "No": nothing changes.
    selectItem(b->galleryAll, a);
    env.dialogs.answer(ui::Button::No);
    b->bnDelProjectClick();
    EXPECT_TRUE(QFile::exists(fileA));
    EXPECT_EQ(b->galleryAll->count(), 2);
    // Another project stays open.
    env.dialogs.answer(ui::Button::Yes);
    // Alpha is still selected from the refused round, so the same click now deletes it while Beta
    // stays open.
    b->bnDelProjectClick();
    EXPECT_FALSE(QFile::exists(fileA));
    EXPECT_EQ(w->fProjectID, b2);
    EXPECT_EQ(captions(b->galleryAll), QStringList({QStringLiteral("Beta")}));
    EXPECT_EQ(captions(w->bvgcRecentProjectsGroup1), QStringList({QStringLiteral("Beta")}));
    // The open one is closed first.
    selectItem(b->galleryAll, b2);
    env.dialogs.answer(ui::Button::Yes);
    b->bnDelProjectClick();
    // Back at -1: the window let go of the project before its file went.
    EXPECT_EQ(w->fProjectID, -1);
    EXPECT_EQ(b->galleryAll->count(), 0);
    EXPECT_EQ(w->bvgcRecentProjectsGroup1->count(), 0);
    EXPECT_EQ(dmMain->ADOConnectionM.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ")).toInt(), 0);
}

// A delete that leaves the user's files in the documents folder names them.
TEST(Backstage, DeleteNamesTheFilesItKept)
{
    // Four files lie in the folder at the end, and only portrait.jpg may be deleted. The others
    // are kept for three reasons: changed since it was recorded, never recorded, and unknown to
    // the project.
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"));
    const int b2 = env.addProject(QStringLiteral("Beta"));
    const QString file = env.projectFile(a);
    const QString docs = env.dataDir() + QStringLiteral("Alpha docs");
    ASSERT_TRUE(QDir().mkpath(docs));
    // True only if the file opened and every byte was written; it replaces a file that is already
    // there.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(QDir(docs).filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(QStringLiteral("portrait.jpg"), "the program's copy"));
    ASSERT_TRUE(write(QStringLiteral("letter.txt"), "the program's copy"));
    {
        db::Connection p;
        p.open(file);
        // The record is made while both files still hold the program's bytes. It has to come
        // before letter.txt is rewritten, or the user's text would be recorded as the program's
        // own. IMG_0001.JPG gets a DOC row below but is left out of the record.
        startOwnedRecord(p, docs, {QStringLiteral("portrait.jpg"), QStringLiteral("letter.txt")});
        for (const QString& name : {QStringLiteral("portrait.jpg"), QStringLiteral("letter.txt"), QStringLiteral("IMG_0001.JPG")})
            p.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH) VALUES (1, ?, ?, ?)"),
                   {{{}, name}, {{}, name}, {{}, QDir(docs).filePath(name)}});
    }
    db::Connection m;
    m.open(env.masterPath());
    m.exec(QStringLiteral("UPDATE PROJ SET DOC_PATH = ? WHERE PROJ_ID = ?"), {{{}, docs}, {{}, a}});
    // Changed by the user, written by a camera under a name the project uses, saved there by the user.
    ASSERT_TRUE(write(QStringLiteral("letter.txt"), "changed by the user"));
    ASSERT_TRUE(write(QStringLiteral("IMG_0001.JPG"), "the camera's"));
    // This one has neither a DOC row nor a place in the record.
    ASSERT_TRUE(write(QStringLiteral("saved later.doc"), "the user's"));
    TfmMain* w = env.start();
    Backstage* b = w->backstage;
    w->showBackstage();
    selectItem(b->galleryAll, a);
    // Two answers in the order of the boxes: Yes to the deletion, then Ok to the message naming
    // the kept files.
    env.dialogs.answer(ui::Button::Yes);
    env.dialogs.answer(ui::Button::Ok);
    b->bnDelProjectClick();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(QDir(docs).filePath(QStringLiteral("portrait.jpg"))));
    ASSERT_EQ(env.dialogs.asked().size(), 2u);
    const ui::ScriptedDialogs::Asked& told = env.dialogs.asked().back();
    EXPECT_EQ(told.icon, ui::Icon::Information);
    // Each kept file must be both on the disk and in the message, with its full path in the
    // system's own notation. Being named alone would not show that it survived.
    for (const QString& name : {QStringLiteral("letter.txt"), QStringLiteral("IMG_0001.JPG"), QStringLiteral("saved later.doc")}) {
        EXPECT_TRUE(QFile::exists(QDir(docs).filePath(name))) << name.toStdString();
        EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(QDir(docs).filePath(name)))) << told.text.toStdString();
    }
    EXPECT_FALSE(told.text.contains(QStringLiteral("portrait.jpg")));
    // The box as the user sees it.
    QMessageBox box(QMessageBox::Information, told.caption, told.text, QMessageBox::Ok);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(box.grab().save(folder + QStringLiteral("/backstage-delete-kept-files.png")));

    // Nothing kept: nothing more is said.
    selectItem(b->galleryAll, b2);
    // The list of questions grows over the whole test; emptied here, its size of 1 counts the
    // confirmation alone.
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Yes);
    b->bnDelProjectClick();
    EXPECT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.pending(), 0);
}

// A template is listed if its section is named like one, its languages include the wanted one and
// its file exists in TEMPLATES. Names and files come back as lists of their own.
TEST(Backstage, SiteTemplatesByLanguage)
{
    test::TempDir dir;
    const QString prog = dir.path() + QLatin1Char('/');
    QDir().mkpath(prog + QStringLiteral("TEMPLATES"));
    // An empty file is enough, since the list depends on the file being there and not on its
    // content.
    QFile(prog + QStringLiteral("TEMPLATES/a.zip")).open(QIODevice::WriteOnly);
    QFile(prog + QStringLiteral("TEMPLATES/b.zip")).open(QIODevice::WriteOnly);
    QFile ini(prog + QStringLiteral("KL.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Sections 1 and 2 are good. The third names a file that does not exist, the fourth a path
    // that leads out of the folder, and the last is no template section, though its file exists.
    ini.write("[template1]\nlang=ru,ua\ntemplate_name=Русский\ntemplate_file=a.zip\n"
              "[template2]\nlang=en\ntemplate_name=English\ntemplate_file=b.zip\n"
              "[template3]\nlang=en,ru\ntemplate_name=Missing\ntemplate_file=none.zip\n"
              "[template4]\nlang=en\ntemplate_name=Escape\ntemplate_file=../../x.zip\n"
              "[other]\nlang=ru\ntemplate_name=Not a template\ntemplate_file=a.zip\n");
    ini.close();
    // "RU" finds the "ru" of the first section, so case does not matter. Section 3 lists Russian
    // as well but drops out for its missing file.
    EXPECT_EQ(readSiteTemplates(prog, QStringLiteral("RU")).names, QStringList({QStringLiteral("Русский")}));
    EXPECT_EQ(readSiteTemplates(prog, QStringLiteral("UA")).files, QStringList({QStringLiteral("a.zip")}));
    EXPECT_EQ(readSiteTemplates(prog, QStringLiteral("EN")).names, QStringList({QStringLiteral("English")}));
}

// ---- the archive offer at close ------------------------------------------

namespace {

// What the project holds as its MODIFY_DATE, and whether closing should then offer an archive.
struct OfferCase {
    const char* stored; // nullptr: no row
    bool offered;
};

} // namespace

class ArchiveOffer : public ::testing::TestWithParam<OfferCase> {};

// The clock stands at 7 March 2025. The stored day is compared with it at close, and afterwards
// that day is stored in every case, whether an archive was offered or not.
TEST_P(ArchiveOffer, ByTheStoredDay)
{
    setDateClock(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"));
    const QString file = env.projectFile(a);
    if (GetParam().stored) {
        db::Connection c;
        c.open(file);
        // The old row goes first, so the test value is the only one and the check for a single row
        // at the end means something.
        c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'MODIFY_DATE'"));
        c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('MODIFY_DATE', ?)"),
               {{{}, QString::fromUtf8(GetParam().stored)}});
    }
    TfmMain* w = env.start();
    w->openFromRecent(a);
    // The answer is laid ready in every case; whether it was needed is read from the number of
    // tasks asked.
    env.tasks.answer(ui::Button::No);
    env.close();
    EXPECT_EQ(env.tasks.askedTasks().size(), GetParam().offered ? 1u : 0u);
    EXPECT_EQ(config(file, QStringLiteral("MODIFY_DATE")), QStringList({QStringLiteral("2025-03-07")}));
    setDateClock(std::nullopt);
}

// No row, an unreadable value or an earlier day leads to the offer. The same day does not, with or
// without a time after it, nor does a later one, 9 March, as a clock set back would leave.
INSTANTIATE_TEST_SUITE_P(Days, ArchiveOffer,
                         ::testing::Values(OfferCase{nullptr, true}, OfferCase{"2025-03-07", false},
                                           OfferCase{"2025-03-06", true}, OfferCase{"2025-03-09", false},
                                           OfferCase{"garbage", true}, OfferCase{"2025-03-07 10:15", false}));

// Three endings: No with the box ticked, Yes with an archive made, and a close without a project.
// The first goes on to a second session, to see that the choice lasts.
TEST(ArchiveOfferAnswers, TickedNoStopsAskingYesArchivesFirst)
{
    setDateClock(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
    {
        MainWindowEnv env;
        const int a = env.addProject(QStringLiteral("Alpha"));
        TfmMain* w = env.start();
        w->openFromRecent(a);
        // The second argument ticks the box that stops further offers; ConfirmArch then becomes 0.
        env.tasks.answer(ui::Button::No, true);
        env.close();
        EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("ConfirmArch")).toInt(), 0);
        // Switched off: CONFIG is left alone.
        const QString file = env.projectFile(a);
        db::Connection c;
        c.open(file);
        // Without the row an offer would be due, as the case without a stored day shows. If none
        // comes, it is the switch that held it back.
        c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'MODIFY_DATE'"));
        c.close();
        w = env.start();
        w->openFromRecent(a);
        env.close();
        // The count runs over both sessions: the 1 is the question from the first, and the second
        // added none.
        EXPECT_EQ(env.tasks.askedTasks().size(), 1u);
        EXPECT_TRUE(config(file, QStringLiteral("MODIFY_DATE")).isEmpty());
    }
    {
        MainWindowEnv env;
        const int a = env.addProject(QStringLiteral("Alpha"), {}, 3);
        const QString zip = env.homeDir() + QStringLiteral("copy.zip");
        TfmMain* w = env.start();
        w->openFromRecent(a);
        env.tasks.answer(ui::Button::Yes);
        // Answers the question for the file name, which follows the Yes.
        env.dialogs.answer(zip);
        env.close();
        ASSERT_TRUE(QFile::exists(zip));
        const auto entries = zip::listEntries(zip);
        ASSERT_FALSE(entries.empty());
        // The project file comes first in the archive, under its bare name without folders.
        EXPECT_EQ(entries.front().name, QFileInfo(env.projectFile(a)).fileName());
        EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("ConfirmArch")).toInt(), 1);
    }
    // No project open: nothing asked.
    {
        MainWindowEnv env;
        env.start();
        env.close();
        EXPECT_TRUE(env.tasks.askedTasks().empty());
    }
    setDateClock(std::nullopt);
}

// The same project is archived twice: once exactly at the size limit, without a warning, and once
// a single byte above it, with one. Both times the archive is made.
TEST(ArchiveCopy, LargeProjectsAreWarnedOfAndStillArchived)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Fam"));
    const QString docs = env.dataDir() + QStringLiteral("Fam_files");
    QDir().mkpath(docs + QStringLiteral("/sub"));
    // A folder without files, to see that the archive leaves it out.
    QDir().mkpath(docs + QStringLiteral("/empty"));
    {
        QFile b(docs + QStringLiteral("/sub/b.txt"));
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("bee");
    }
    {
        db::Connection m;
        m.open(env.masterPath());
        m.exec(QStringLiteral("UPDATE PROJ SET DOC_PATH = ? WHERE PROJ_ID = ?"), {{{}, docs}, {{}, a}});
        // The archive packs the files the rows name.
        db::Connection p;
        p.open(env.projectFile(a));
        // a.jpg is entered here but made only later, when the size of the database is known.
        for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("sub/b.txt")})
            p.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH) VALUES (1, 'd', ?)"),
                   {{{}, QString(docs + QLatin1Char('/') + name)}});
    }
    TfmMain* w = env.start();
    w->openFromRecent(a);
    // Measured after the rows are written and the project is open, because the size of a.jpg is
    // reckoned from it.
    const qint64 dbSize = QFileInfo(env.projectFile(a)).size();
    QFile big(docs + QStringLiteral("/a.jpg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The 3 is the length of "bee". Database, b.txt and a.jpg together make exactly
    // kArchiveWarnBytes, which is not yet too large. resize() sets the length without the test
    // having to write the bytes.
    ASSERT_TRUE(big.resize(kArchiveWarnBytes - dbSize - 3));
    big.close();
    const QString zipPath = env.homeDir() + QStringLiteral("Fam.zip");
    env.dialogs.answer(zipPath);
    MakeArchiveCopy(*w, a);
    EXPECT_TRUE(env.tasks.askedTasks().empty());
    ASSERT_TRUE(QFile::exists(zipPath));

    // ReadWrite keeps the content, where WriteOnly alone would empty the file first. One more byte
    // takes the total over the limit.
    ASSERT_TRUE(big.open(QIODevice::ReadWrite));
    ASSERT_TRUE(big.resize(kArchiveWarnBytes - dbSize - 3 + 1));
    big.close();
    env.dialogs.answer(zipPath);
    // Ok lets the archive go ahead in spite of the warning; it is written to the same path as the
    // first.
    env.tasks.answer(ui::Button::Ok);
    MakeArchiveCopy(*w, a);
    ASSERT_EQ(env.tasks.askedTasks().size(), 1u);
    const QString more = env.tasks.askedTasks().front().expandedText;
    EXPECT_TRUE(more.startsWith(QStringLiteral("Папок - 2\nФайлов - 2\nSize - "))) << more.toStdString();
    QStringList names;
    for (const auto& e : zip::listEntries(zipPath))
        names << e.name;
    // A folder has its own entry, ending in a slash, ahead of its files. "empty" is absent, as no
    // DOC row names a file in it.
    EXPECT_EQ(names, QStringList({QFileInfo(env.projectFile(a)).fileName(), QStringLiteral("Fam_files/"),
                                  QStringLiteral("Fam_files/a.jpg"), QStringLiteral("Fam_files/sub/"),
                                  QStringLiteral("Fam_files/sub/b.txt")}));
    // No unfinished copy may be left beside the archive.
    EXPECT_FALSE(QFile::exists(zipPath + QStringLiteral(".part")));
}

// The backstage is opened and closed once beforehand, so its list has already been filled when the
// project is made. The new item must then appear without a second one being added on reopening.
TEST(Backstage, NewProjectAddsOneItemAndOpensOnInfo)
{
    MainWindowEnv env;
    TfmMain* w = env.start();
    Backstage* b = w->backstage;
    w->showBackstage();
    ASSERT_EQ(b->galleryAll->count(), 0);
    w->showBackstage();
    ui::ScriptedModals modals;
    // Stands for the user in the dialog: it enters a name and presses OK. okPressed() is called
    // for the dialog's own work; the value returned only tells the caller how it ended.
    modals.push([](QDialog& d) {
        auto& dlg = static_cast<TfmNewProj&>(d);
        dlg.edProjName->setText(QStringLiteral("Fresh tree"));
        dlg.okPressed();
        return int(QDialog::Accepted);
    });
    b->bnNewProjClick();
    EXPECT_EQ(modals.shown(), 1);
    ASSERT_GT(w->fProjectID, 0);
    EXPECT_EQ(captions(b->galleryAll), QStringList({QStringLiteral("Fresh tree")}));
    // Unlike opening a project from the list, making one leaves the backstage shown, now on the
    // information tab.
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgBackStage);
    EXPECT_EQ(b->currentTab(), Backstage::tabInfo);
    EXPECT_TRUE(w->action(QStringLiteral("bnCloseProj"))->isEnabled());
    // Reopening the backstage adds nothing.
    w->showBackstage();
    w->showBackstage();
    EXPECT_EQ(b->galleryAll->count(), 1);
    // Close asks first.
    env.dialogs.answer(ui::Button::Yes);
    b->bnCloseProjClick();
    EXPECT_EQ(w->fProjectID, -1);
}
