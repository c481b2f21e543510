// Projects received from strangers (an archive, a folder to register in
// place): nothing beside the new project is written or played back, their
// schema cannot cost unbounded memory, and what is restored is the user's alone.
#include "ImportFixture.h"
#include "support/AsTheProgram.h"

#include "common/strings/UIStrings.h"
#include "exchange/import/ProjectImport.h"
#include "platform/db/FileCheck.h"
#include "platform/text/Format.h"
#include "support/HostileJournal.h"
#include "support/RawZip.h"

#include <QFileInfo>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kl::test {

namespace {

// A file that cannot be opened gives an empty array, just like an empty file, so the comparisons
// below expect non-empty content and fail for a missing file too.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lays out the surroundings of an import: a home folder with a document, a working folder with a
// key file, and a projects folder holding one closed project and one kept open. Tests hash these
// trees before and after an import and compare.
class ReceivedProjects : public ImportFixture {
public:
    void SetUp() override
    {
        ImportFixture::SetUp();
        home = dir->file(QStringLiteral("home"));
        work = dir->file(QStringLiteral("work"));
        projects = dir->file(QStringLiteral("projects"));
        ASSERT_TRUE(writeBytes(home + QStringLiteral("/Documents/thesis.odt"), "four years of work"));
        ASSERT_TRUE(writeBytes(work + QStringLiteral("/.ssh/authorized_keys"), "ssh-ed25519 AAAA user"));
        QDir().mkpath(projects);
        // The projects hold 3, 5 and 2 persons, so a file replaced by another of them shows up as
        // a wrong count in expectWhole.
        mine = userProject(QStringLiteral("Mine.kldb"), 3);
        open = userProject(QStringLiteral("Open.kldb"), 5);
        // Stays open while a test runs, so that side files aimed at Open.kldb meet a database in
        // use.
        openConnection.open(open);
        // The "../" puts this project beside the projects folder, not in it, so the name
        // Family.kldb is still free there when an archive brings it.
        sample = bytesOf(userProject(QStringLiteral("../Family.kldb"), 2));
    }
    void TearDown() override
    {
        // The archive test has already closed this connection by itself, so close() is called a
        // second time there.
        openConnection.close();
        ImportFixture::TearDown();
    }

    // A project of the user's in the projects folder with `persons` persons,
    // written by the program (so in log mode) and closed.
    QString userProject(const QString& name, int persons)
    {
        const QString file = makeProject(projects, QStringLiteral("en"), name);
        db::Connection c;
        c.open(file);
        for (int i = 0; i < persons; ++i)
            c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME) VALUES ('M', ?)"), {{{}, QString::number(i)}});
        return file;
    }

    // Whether a project opens whole with its persons.
    void expectWhole(const QString& file, int persons)
    {
        // Checks the file first, then counts the rows through a new connection. Opening is the
        // moment when SQLite would play back a journal or log lying beside the file, so the count
        // is what the user would get.
        const db::FileCheck check = db::checkDatabaseFile(file, {QStringLiteral("PERS")}, true);
        EXPECT_TRUE(check.ok()) << file.toStdString() << ": " << check.detail.toStdString();
        db::Connection c;
        c.open(file);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt(), persons) << file.toStdString();
    }

    // Everything outside the new project that a stranger could aim at.
    QMap<QString, QByteArray> outside()
    {
        // Merges the three trees into one map. Comparing two such maps fails on an added or
        // removed key as well as on a changed hash.
        QMap<QString, QByteArray> all = treeHashes(home);
        all.insert(treeHashes(work));
        all.insert(treeHashes(projects));
        return all;
    }

    QString home, work, projects, mine, open;
    QByteArray sample; // a small project's bytes
    db::Connection openConnection;
};

// Builds the expected message from the same UI string, so a rewording of that string does not
// break the tests.
QString stray(const QString& name)
{
    return text::Format(GetUIString(sImportArchiveStray), {name});
}

} // namespace

// Each archive in the table must be refused with its own message, leaving the project list and the
// surrounding trees as they were. A well-formed archive at the end shows that the refusals do not
// come from a fault common to all the archives.
TEST_F(ReceivedProjects, ArchivesWriteNothingBesideTheProjects)
{
    // A relative name in a journal is looked up from the current folder. With `work` as that
    // folder, ".ssh/authorized_keys" means the file made in SetUp, which SQLite could delete as a
    // finished super-journal if it played the journal back.
    const WorkingFolder cwd(work);
    const QByteArray thesis = QFile::encodeName(home + QStringLiteral("/Documents/thesis.odt"));
    const RawEntry db{QStringLiteral("Family.kldb"), AE_IFREG, sample};
    const RawEntry photo{QStringLiteral("Family_files/a.jpg"), AE_IFREG, "jpeg"};
    std::vector<RawEntry> crowd{db};
    // The database comes first and the text files follow, so the first entry that does not belong
    // is n0.txt, the name the expected message carries.
    for (int i = 0; i < 20000; ++i)
        crowd.push_back({QStringLiteral("n%1.txt").arg(i), AE_IFREG, "x"});
    struct Case {
        const char* name;
        std::vector<RawEntry> entries;
        QString error;
        const char* leftBefore = nullptr; // a side file lying in the projects folder already
    };
    // Expected where the archive itself is in order and only a file already lying in the projects
    // folder stands in the way.
    const QString taken = GetUIString(sWarnImport2) + QStringLiteral("\r\n") + GetUIString(sWarnImport3);
    // The journal comes last in one case and between database and photo in another, so the refusal
    // must not depend on its place. Mine and Open are projects that exist already; a side file
    // under their names would belong to them, not to the new project.
    const Case cases[] = {
        {"journal naming an absolute super-journal",
         {db, photo, {QStringLiteral("Family.kldb-journal"), AE_IFREG, hostileJournal(thesis)}},
         stray(QStringLiteral("Family.kldb-journal"))},
        {"journal naming a relative super-journal",
         {db, {QStringLiteral("Family.kldb-journal"), AE_IFREG, hostileJournal(".ssh/authorized_keys")}, photo},
         stray(QStringLiteral("Family.kldb-journal"))},
        {"journal beside the closed project",
         {db, {QStringLiteral("Mine.kldb-journal"), AE_IFREG, hostileJournal({})}},
         stray(QStringLiteral("Mine.kldb-journal"))},
        {"journal beside the open project",
         {db, {QStringLiteral("Open.kldb-journal"), AE_IFREG, hostileJournal({})}},
         stray(QStringLiteral("Open.kldb-journal"))},
        {"log beside the closed project", {db, {QStringLiteral("Mine.kldb-wal"), AE_IFREG, strangerLog()}},
         stray(QStringLiteral("Mine.kldb-wal"))},
        {"20,000 top-level files", crowd, stray(QStringLiteral("n0.txt"))},
        {"two databases",
         {db, {QStringLiteral("Other.kldb"), AE_IFREG, sample}},
         text::Format(GetUIString(sImportArchiveTwoProjects), {QStringLiteral("Family.kldb"), QStringLiteral("Other.kldb")})},
        {"documents folder under a side file's name",
         {db, {QStringLiteral("Mine.kldb-wal/a.jpg"), AE_IFREG, "jpeg"}},
         stray(QStringLiteral("Mine.kldb-wal/a.jpg"))},
        {"a journal left under the database's name", {db, photo}, taken, "Family.kldb-journal"},
        {"a log left under the database's name", {db, photo}, taken, "Family.kldb-wal"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the snapshot below, so the comparison also proves that the import leaves
        // this file alone. It is removed after the case, because it would otherwise keep the name
        // Family.kldb taken for the good archive.
        if (c.leftBefore) {
            ASSERT_TRUE(writeBytes(QDir(projects).filePath(QString::fromLatin1(c.leftBefore)), hostileJournal(thesis)));
        }
        const QString archive = dir->file(QStringLiteral("a%1.zip").arg(++n));
        writeRaw(archive, c.entries);
        // The archives are written to the parent folder, outside the three hashed trees, so they
        // do not disturb the comparison.
        const auto before = outside();
        const int listed = projCount();
        const gedcom::ProjectImportResult r = gedcom::importProjectArchive(master, archive, projects);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(projCount(), listed);
        EXPECT_EQ(outside(), before);
        if (c.leftBefore)
            QFile::remove(QDir(projects).filePath(QString::fromLatin1(c.leftBefore)));
    }
    EXPECT_EQ(bytesOf(home + QStringLiteral("/Documents/thesis.odt")), QByteArray("four years of work"));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/.ssh/authorized_keys")));
    // With the program's own connection gone, the check opens Open.kldb afresh, and a journal or
    // log left beside it would then take effect.
    openConnection.close();
    expectWhole(mine, 3);
    expectWhole(open, 5);

    // The archive as the program writes it still comes in, beside them.
    const QString good = dir->file(QStringLiteral("good.zip"));
    writeRaw(good, {db, {QStringLiteral("Family_files/"), AE_IFDIR, {}}, photo});
    const gedcom::ProjectImportResult r = gedcom::importProjectArchive(master, good, projects);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    expectWhole(projects + QStringLiteral("/Family.kldb"), 2);
    EXPECT_EQ(bytesOf(projects + QStringLiteral("/Family_files/a.jpg")), QByteArray("jpeg"));
    expectWhole(mine, 3);
    expectWhole(open, 5);
}

// The database is the same sound sample in each case, so the side file beside it is the only
// ground for refusal.
TEST_F(ReceivedProjects, FoldersWithSideFilesAreNotOpened)
{
    const WorkingFolder cwd(work);
    const QByteArray thesis = QFile::encodeName(home + QStringLiteral("/Documents/thesis.odt"));
    struct Case {
        const char* name;
        const char* suffix;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"journal naming an absolute super-journal", "-journal", hostileJournal(thesis)},
        {"journal naming a relative super-journal", "-journal", hostileJournal(".ssh/authorized_keys")},
        {"plain journal", "-journal", hostileJournal({})},
        {"log", "-wal", strangerLog()},
        {"log index", "-shm", QByteArray(32768, '\x7f')},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir->file(QStringLiteral("received%1").arg(++n));
        const QString file = folder + QStringLiteral("/Fam.kldb");
        ASSERT_TRUE(writeBytes(file, sample));
        ASSERT_TRUE(writeBytes(file + QLatin1String(c.suffix), c.bytes));
        auto before = outside();
        // The received folder lies outside the three trees and is added by hand, here and after
        // the import. The side file must therefore be neither played back nor tidied away.
        before.insert(treeHashes(folder));
        const gedcom::ProjectImportResult r = gedcom::importOtherProject(master, file, folder + QStringLiteral("/Fam_files"));
        EXPECT_FALSE(r.ok);
        // The message names the database by its full path and the side file by its bare name, for
        // example Fam.kldb-wal for the suffix "-wal".
        EXPECT_EQ(r.error, text::Format(GetUIString(sImportSideFiles), {QDir::toNativeSeparators(file),
                                                                       QString(QStringLiteral("Fam.kldb") + QLatin1String(c.suffix))}));
        auto after = outside();
        after.insert(treeHashes(folder));
        EXPECT_EQ(after, before);
        // The projects made in SetUp are plain files that are not expected in the list, so a
        // refused folder leaves it empty.
        EXPECT_EQ(projCount(), 0);
    }
    EXPECT_EQ(bytesOf(home + QStringLiteral("/Documents/thesis.odt")), QByteArray("four years of work"));
}

namespace {

// A received project whose DOC table was given `schema` behind SQLite's back
// (as a stranger writes it), with one document row the import rewrites.
QString hostileProject(const QString& folder, const QString& column, const QString& check)
{
    QDir().mkpath(folder);
    const QString file = makeProject(folder, QStringLiteral("en"), QStringLiteral("Fam.kldb"));
    db::Connection c;
    c.open(file, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep);
    // Leaves log mode, which is recorded in the file itself. A -wal or -shm file beside the
    // project would have it refused for that, before its schema mattered.
    c.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // Inserted while the table still has its own schema, so the added CHECK does not run here but
    // only when the row is written again.
    c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH) VALUES (1, 'a.jpg', '/x/a.jpg')"));
    sqlite3* h = c.handle();
    // In defensive mode SQLite refuses writes to sqlite_master even with writable_schema on.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    const QString sql = c.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'DOC'")).toString();
    // The last parenthesis closes the column list. With a check X, "CREATE TABLE DOC (A, B)"
    // becomes "CREATE TABLE DOC (A, B, CHECK (X))"; whatever follows the parenthesis is kept. The
    // column goes in before the CHECK, since SQL wants columns ahead of table constraints.
    const qsizetype end = sql.lastIndexOf(QLatin1Char(')'));
    QString hostile = sql.left(end);
    if (!column.isEmpty())
        hostile += QStringLiteral(", ") + column;
    if (!check.isEmpty())
        hostile += QStringLiteral(", CHECK (") + check + QLatin1Char(')');
    hostile += sql.mid(end);
    c.exec(QStringLiteral("PRAGMA writable_schema=ON"));
    // Bound as a parameter, so the quotes inside the expressions need no escaping.
    c.exec(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE name = 'DOC'"), {{{}, hostile}});
    c.exec(QStringLiteral("PRAGMA writable_schema=OFF"));
    return file;
}

// On Linux ru_maxrss is in kilobytes. It is a high-water mark of the whole process and never
// falls, even when memory is given back.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST_F(ReceivedProjects, HostileSchemasCostBoundedMemory)
{
    // A memory bound is the user's: checked in a process started as the program.
    if (ranAsTheProgram())
        return;
    struct Case {
        const char* name;
        QString column;
        QString check;
    };
    // In the growing text, 40,000,000 zero bytes become 80,000,000 hex digits, and replacing each
    // by ten letters asks for 800,000,000. The computed column costs nothing until something reads
    // it, which its CHECK does.
    const Case cases[] = {
        {"a check that prints 900 MB", {}, QStringLiteral("length(printf('%.*c', 900000000, 'x')) > 0")},
        {"a check that makes a 900 MB blob", {}, QStringLiteral("length(zeroblob(900000000)) > 0")},
        {"a check that grows a text", {}, QStringLiteral("length(replace(hex(zeroblob(40000000)), '0', 'xxxxxxxxxx')) > 0")},
        {"a check on a computed column", QStringLiteral("BIG AS (printf('%.*c', 900000000, FILE_PATH))"),
         QStringLiteral("length(BIG) > 0")},
        {"a schema statement of 2 MB", {}, QStringLiteral("FILE_PATH <> '") + QString(2 * 1024 * 1024, QLatin1Char('y'))
                                               + QLatin1Char('\'')},
    };
    int n = 0;
    int registered = 0;
    // Since the peak never falls, the difference taken in the loop covers all cases so far, not
    // just the current one.
    const long start = peakKilobytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir->file(QStringLiteral("hostile%1").arg(++n));
        const QString file = hostileProject(folder, c.column, c.check);
        // Refused, or registered with each step cut short at the length
        // limit (SQLite's printf stops there and gives what it has).
        const gedcom::ProjectImportResult r = gedcom::importOtherProject(master, file, folder + QStringLiteral("/Fam_files"));
        // Both outcomes are allowed, but they must be consistent: a success adds one project to
        // the list and has no error text, a refusal adds none and has one.
        registered += r.ok ? 1 : 0;
        EXPECT_EQ(r.ok, r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(projCount(), registered);
        // Far below what one step of the schema asks (0.9 GB).
        EXPECT_LT(peakKilobytes() - start, 300 * 1024);
    }
}

TEST_F(ReceivedProjects, RestoredProjectsAreTheUsersAlone)
{
    // Under umask 022 files made with default modes would be 0644 and folders 0755, so 0600 and
    // 0700 can only come from the import. The umask belongs to the whole process and is put back
    // before the first assertion that can leave the test.
    const mode_t umaskBefore = ::umask(022);
    const QString restore = dir->file(QStringLiteral("new/projects"));
    const QString archive = dir->file(QStringLiteral("Family.zip"));
    // Family_files/old has no entry of its own and is known only from the path of b.jpg, so a
    // folder made on the way is checked too.
    writeRaw(archive, {{QStringLiteral("Family.kldb"), AE_IFREG, sample},
                       {QStringLiteral("Family_files/"), AE_IFDIR, {}},
                       {QStringLiteral("Family_files/a.jpg"), AE_IFREG, "jpeg"},
                       {QStringLiteral("Family_files/old/b.jpg"), AE_IFREG, "jpeg"}});
    const gedcom::ProjectImportResult r = gedcom::importProjectArchive(master, archive, restore);
    ::umask(umaskBefore);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Keeps only the permission bits. If stat fails the struct stays zeroed and the mode is 0,
    // which matches neither expected value.
    auto mode = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    };
    for (const char* file : {"Family.kldb", "Family_files/a.jpg", "Family_files/old/b.jpg"})
        EXPECT_EQ(mode(restore + QLatin1Char('/') + QLatin1String(file)), 0600u) << file;
    // The empty name stands for the restore folder itself, which the import has to create.
    for (const char* folder : {"", "/Family_files", "/Family_files/old"})
        EXPECT_EQ(mode(restore + QLatin1String(folder)), 0700u) << folder;
    // An archive without a documents folder gets one of the user's alone too.
    const QString bare = dir->file(QStringLiteral("Bare.zip"));
    writeRaw(bare, {{QStringLiteral("Bare.kldb"), AE_IFREG, sample}});
    const mode_t again = ::umask(022);
    const gedcom::ProjectImportResult r2 = gedcom::importProjectArchive(master, bare, restore);
    ::umask(again);
    ASSERT_TRUE(r2.ok) << r2.error.toStdString();
    EXPECT_EQ(mode(restore + QStringLiteral("/Bare_files")), 0700u);
    EXPECT_EQ(mode(restore + QStringLiteral("/Bare.kldb")), 0600u);
}

} // namespace kl::test
