// Opening files that are no usable project: one message in the interface
// language, the file unchanged, nothing left beside it, and the project that was
// open still open and working.
#include "MainWindowEnv.h"

#include "common/strings/UIStringTable.h"
#include "common/strings/UIStrings.h"
#include "platform/core/Error.h"
#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "platform/db/Connection.h"
#include "platform/db/FileCheck.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "platform/ui/SideBar.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

bool hasJournalFiles(const QString& path)
{
    return QFile::exists(path + QStringLiteral("-wal")) || QFile::exists(path + QStringLiteral("-shm"))
        || QFile::exists(path + QStringLiteral("-journal"));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct BadFile {
    const char* name;
    LocRes message;
    // Turns the good project file at `path` into the bad one; `real` is a full project to cut from.
    std::function<void(const QString& path, const QString& real)> make;
    bool needsNonRoot = false;
};

const std::vector<BadFile>& badFiles()
{
    static const std::vector<BadFile> table = {
        {"empty file", sProjectDamaged, [](const QString& p, const QString&) { writeBytes(p, {}); }},
        {"text file", sProjectDamaged,
         [](const QString& p, const QString&) { writeBytes(p, QByteArray("Just some notes, not a project.\n").repeated(50)); }},
        {"first 100 KB of a project", sProjectDamaged,
         [](const QString& p, const QString&) {
             const QByteArray whole = readAll(p);
             ASSERT_GT(whole.size(), 200 * 1024);
             writeBytes(p, whole.left(100 * 1024));
         }},
        {"damaged page of PERS", sProjectDamaged,
         [](const QString& p, const QString&) {
             qint64 root = 0;
             qint64 pageSize = 0;
             {
                 db::Connection c;
                 c.open(p);
                 root = c.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'PERS'")).toLongLong();
                 pageSize = c.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
             }
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek((root - 1) * pageSize);
             f.write(QByteArray(64, '\x5A'));
         }},
        {"no read permission", sProjectUnreadable,
         [](const QString& p, const QString&) { QFile::setPermissions(p, QFileDevice::WriteOwner); }, true},
        {"read-only project", sProjectReadOnly,
         [](const QString& p, const QString&) {
             QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
         }},
        {"folder named like a project", sProjectDamaged,
         [](const QString& p, const QString&) {
             QFile::remove(p);
             QDir().mkpath(p);
         }},
        {"database of another program", sProjectDamaged,
         [](const QString& p, const QString&) {
             QFile::remove(p);
             db::Connection c;
             c.open(p, db::Connection::Mode::Create, db::Connection::Journal::Keep);
             c.exec(QStringLiteral("CREATE TABLE NOTES (ID INTEGER PRIMARY KEY, BODY TEXT)"));
             c.exec(QStringLiteral("INSERT INTO NOTES (BODY) VALUES ('shopping list')"));
         }},
        {"PERS is an endless view", sProjectDamaged,
         [](const QString& p, const QString&) {
             db::Connection c;
             c.open(p);
             c.exec(QStringLiteral("DROP TABLE PERS"));
             c.exec(QStringLiteral("CREATE VIEW PERS AS WITH RECURSIVE r(PERS_ID) AS (SELECT 1 UNION ALL "
                                   "SELECT PERS_ID + 1 FROM r) SELECT PERS_ID FROM r"));
         }},
    };
    return table;
}

// The persons grid answers: rows, a scroll to the end, and a page switch.
void expectProjectWorks(TfmMain* w, int projectId, const QString& name, int persons)
{
    EXPECT_EQ(w->fProjectID, projectId);
    EXPECT_EQ(w->windowTitle(), name + QStringLiteral(" - Kinloom"));
    ASSERT_TRUE(dmMain->ADOConnection.isOpen());
    EXPECT_TRUE(w->persModel->isOpen());
    EXPECT_EQ(w->persModel->totalCount(), persons);
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpPers),
              QStringLiteral("%1 (%2)").arg(GetUIString(sPersons)).arg(persons));
    w->grdPers->scrollToBottom();
    while (w->persModel->canFetchMore({}))
        w->persModel->fetchMore({});
    EXPECT_EQ(w->persModel->rowCount(), persons);
    w->SwitchMainPage(TfmMain::pgFam);
    w->SwitchMainPage(TfmMain::pgPers);
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
    EXPECT_FALSE(w->persModel->displayName(0).isEmpty());
}

} // namespace

TEST(OpenSafety, BadFilesAreRefusedUnchangedWithAndWithoutAnOpenProject)
{
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.name);
        if (bad.needsNonRoot && ::geteuid() == 0) {
            std::printf("[ skipped  ] %s: permissions do not bind the superuser\n", bad.name);
            continue;
        }
        for (bool overOpen : {false, true}) {
            SCOPED_TRACE(overOpen ? "over an open project" : "with no project open");
            MainWindowEnv env;
            const int good = env.addProject(QStringLiteral("Good"), {}, 120);
            const int badId = env.addProject(QStringLiteral("Bad"), {}, 2000);
            const QString path = env.projectFile(badId);
            bad.make(path, env.projectFile(good));
            const QByteArray before = fileHash(path);
            TfmMain* w = env.start();
            if (overOpen) {
                w->openFromRecent(good);
                ASSERT_EQ(w->fProjectID, good);
            }
            env.dialogs.clearAsked();
            env.dialogs.answer(ui::Button::Ok);
            EXPECT_NO_THROW(w->openFromRecent(badId));
            ASSERT_EQ(env.dialogs.asked().size(), 1u);
            EXPECT_EQ(env.dialogs.asked()[0].caption, GetUIString(sError));
            EXPECT_EQ(env.dialogs.asked()[0].text,
                      text::Format(GetUIString(bad.message), {QDir::toNativeSeparators(path)}));
            EXPECT_EQ(env.dialogs.asked()[0].icon, ui::Icon::Error);
            EXPECT_EQ(fileHash(path), before);
            EXPECT_FALSE(hasJournalFiles(path));
            if (overOpen) {
                expectProjectWorks(w, good, QStringLiteral("Good"), 120);
            } else {
                EXPECT_EQ(w->fProjectID, -1);
                EXPECT_FALSE(dmMain->ADOConnection.isOpen());
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Kinloom"));
            }
            env.close();
            EXPECT_EQ(fileHash(path), before);
            EXPECT_FALSE(hasJournalFiles(path));
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

TEST(OpenSafety, MessagesAreInTheInterfaceLanguage)
{
    MainWindowEnv env;
    const int badId = env.addProject(QStringLiteral("Bad"));
    const QString path = env.projectFile(badId);
    writeBytes(path, QByteArray("text"));
    TfmMain* w = env.start();
    UIStringTable::instance().setTranslation(sProjectDamaged, QStringLiteral("Файл %s не является проектом Кинлум или поврежден."));
    UIStringTable::instance().setTranslation(sError, QStringLiteral("Ошибка"));
    env.dialogs.answer(ui::Button::Ok);
    w->openFromRecent(badId);
    UIStringTable::instance().clearTranslations();
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(env.dialogs.asked()[0].text, QStringLiteral("Файл ") + path
                                               + QStringLiteral(" не является проектом Кинлум или поврежден."));
}

TEST(OpenSafety, ReadOnlyProjectOpensOnceWritableAgain)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Locked"), {}, 3);
    const QString path = env.projectFile(id);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TfmMain* w = env.start();
    env.dialogs.answer(ui::Button::Ok);
    w->openFromRecent(id);
    EXPECT_EQ(w->fProjectID, -1);
    EXPECT_FALSE(hasJournalFiles(path));

    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    w->openFromRecent(id);
    ASSERT_EQ(w->fProjectID, id);
    EXPECT_EQ(w->persModel->totalCount(), 3);
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS SET NOTES = 'saved' WHERE PERS_ID = 1"));
    env.close();
    // The last connection's close folds the log into the file and leaves nothing beside it.
    EXPECT_FALSE(hasJournalFiles(path));
    db::Connection c;
    c.open(path, db::Connection::Mode::ReadOnly);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT NOTES FROM PERS WHERE PERS_ID = 1")).toString(), QStringLiteral("saved"));
}

TEST(OpenSafety, ReadOnlyFolderIsRefused)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("In a locked folder"), {}, 1);
    const QString folder = env.dataDir() + QStringLiteral("locked/");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("p.kldb");
    QFile::copy(env.projectFile(id), path);
    {
        db::Connection m;
        m.open(env.masterPath());
        m.exec(QStringLiteral("UPDATE PROJ SET FILE_NAME = ? WHERE PROJ_ID = ?"), {{{}, path}, {{}, id}});
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TfmMain* w = env.start();
    env.dialogs.answer(ui::Button::Ok);
    w->openFromRecent(id);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, text::Format(GetUIString(sProjectReadOnly), {path}));
    EXPECT_EQ(w->fProjectID, -1);
    EXPECT_FALSE(hasJournalFiles(path));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(OpenSafety, ReadOnlyLogFilesLeftBesideAProjectAreRefused)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Left logs"), {}, 1);
    const QString path = env.projectFile(id);
    for (const char* suffix : {"-wal", "-shm"}) {
        QFile f(path + QLatin1String(suffix));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        QFile::setPermissions(f.fileName(), QFileDevice::ReadOwner);
    }
    TfmMain* w = env.start();
    env.dialogs.answer(ui::Button::Ok);
    w->openFromRecent(id);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, text::Format(GetUIString(sProjectReadOnly), {path}));
    EXPECT_EQ(w->fProjectID, -1);
    for (const char* suffix : {"-wal", "-shm"})
        QFile::setPermissions(path + QLatin1String(suffix), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(OpenSafety, ProjectWithOddColumnNamesOpensAndScrolls)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Odd columns"), {}, 250);
    {
        db::Connection c;
        c.open(env.projectFile(id));
        c.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN \"My note\" TEXT"));
        c.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN \"ORDER\" TEXT"));
        c.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN \"a\"\"b\" TEXT"));
        c.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN \"birth-town\" TEXT"));
        c.exec(QStringLiteral("UPDATE PERS SET \"My note\" = 'n', \"ORDER\" = 'o', \"a\"\"b\" = 'q'"));
    }
    TfmMain* w = env.start();
    w->openFromRecent(id);
    EXPECT_TRUE(env.dialogs.asked().empty());
    expectProjectWorks(w, id, QStringLiteral("Odd columns"), 250);
    const int col = w->persModel->columnOfField(QStringLiteral("a\"b"));
    ASSERT_GE(col, 0);
    EXPECT_EQ(w->persModel->data(w->persModel->index(0, col)).toString(), QStringLiteral("q"));
    // The shared persons dataset reads the same columns.
    dmMain->qryPers->open();
    EXPECT_EQ(dmMain->qryPers->recordCount(), 250);
    EXPECT_EQ(dmMain->qryPers->fieldByName(QStringLiteral("ORDER")).asString(), QStringLiteral("o"));
}

TEST(OpenSafety, FileCheckTable)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.db"));
    {
        db::Connection c;
        c.open(good, db::Connection::Mode::Create);
        c.exec(QStringLiteral("CREATE TABLE A (X)"));
        c.exec(QStringLiteral("CREATE VIEW B AS SELECT X FROM A"));
    }
    EXPECT_TRUE(db::checkDatabaseFile(good, {QStringLiteral("A")}).ok());
    EXPECT_TRUE(db::checkDatabaseFile(good, {QStringLiteral("a")}).ok());
    // A view does not stand in for a table.
    EXPECT_EQ(db::checkDatabaseFile(good, {QStringLiteral("B")}).problem, db::FileProblem::NotDatabase);
    EXPECT_EQ(db::checkDatabaseFile(dir.filePath(QStringLiteral("none.db")), {}).problem, db::FileProblem::Missing);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.db"))));
    EXPECT_FALSE(hasJournalFiles(good));
    // A relative name that reads like an SQLite URI is a plain file name.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    db::Connection c;
    EXPECT_THROW(c.open(QStringLiteral("file:good.db?mode=memory"), db::Connection::Mode::ReadWrite), Error);
    QDir::setCurrent(cwd);
}

// A file that passes the checks but fails while it is being opened (here its
// DATES table lacks the columns the open reads) returns to the project that was
// open, with one message and no report.
TEST(OpenSafety, FailureAfterTheSwitchReturnsToThePreviousProject)
{
    MainWindowEnv env;
    const int good = env.addProject(QStringLiteral("Good"), {}, 30);
    const int badId = env.addProject(QStringLiteral("Odd dates"), {}, 3);
    const QString path = env.projectFile(badId);
    {
        db::Connection c;
        c.open(path);
        c.exec(QStringLiteral("DROP TABLE DATES"));
        c.exec(QStringLiteral("CREATE TABLE DATES (SOMETHING TEXT)"));
    }
    TfmMain* w = env.start();
    w->openFromRecent(good);
    env.dialogs.answer(ui::Button::Ok);
    EXPECT_NO_THROW(w->openFromRecent(badId));
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, text::Format(GetUIString(sProjectDamaged), {path}));
    expectProjectWorks(w, good, QStringLiteral("Good"), 30);
    EXPECT_EQ(dmMain->ADOConnection.path(), QFileInfo(env.projectFile(good)).absoluteFilePath());
    EXPECT_FALSE(hasJournalFiles(path));

    // With no project open, the window returns to the start page.
    w->CloseProject();
    env.dialogs.answer(ui::Button::Ok);
    EXPECT_NO_THROW(w->openFromRecent(badId));
    EXPECT_EQ(w->fProjectID, -1);
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgStart);
    EXPECT_FALSE(dmMain->ADOConnection.isOpen());
}

// A failed upgrade rolls back and shows its message; over an open project the
// window returns to that project instead of the start page.
TEST(OpenSafety, FailedUpgradeOverAnOpenProjectReturnsToIt)
{
    MainWindowEnv env;
    const int good = env.addProject(QStringLiteral("Good"), {}, 12);
    const int old = env.addProject(QStringLiteral("Old"));
    {
        db::Connection c;
        c.open(env.projectFile(old));
        c.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = '181031' WHERE PARAM_NAME = 'VERSION'"));
        c.exec(QStringLiteral("DROP TABLE IF EXISTS DRAG_SESSION"));
    }
    TfmMain* w = env.start();
    w->openFromRecent(good);
    env.dialogs.answer(ui::Button::Ok);
    w->openFromRecent(old);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_TRUE(env.dialogs.asked()[0].text.startsWith(QStringLiteral("Возникла ошибка при обновлении структуры БД.")));
    expectProjectWorks(w, good, QStringLiteral("Good"), 12);
    EXPECT_FALSE(hasJournalFiles(env.projectFile(old)));
}
