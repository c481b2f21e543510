// Writing a received project: into a new project, over a project of another
// desktop, and back into the project it came from (what the exchange does
// not carry stays), with failures that must leave nothing behind.
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/ModalRunner.h"
#include "support/CopyFixture.h"
#include "support/DataModuleFixture.h"
#include "support/ProjectFixture.h"
#include "sync/ImportMobile.h"
#include "sync/SendProject.h"
#include "sync/SyncWire.h"

#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::sync;

namespace {

// The number the import under test runs as. options() passes it as desktopId and clientCopy()
// writes it into the project record it sends back, so there the import meets its own number and
// merges. smallProject() writes "PHONE" instead, and a project carrying that replaces the target
// even if its external id is the target's.
const QString kDesktop = QStringLiteral("KL0123456789ABCDEF");

// Null for a cell of a receive row. In an external id column it marks a row the desktop has no
// number for.
QVariant n()
{
    return QVariant();
}

// First value of a query. The tests use isValid() on the result to ask whether a row is there at
// all, and isNull() to ask whether a column of a row known to exist is empty.
QVariant one(db::Connection& c, const QString& sql, const db::Params& p = {})
{
    return c.scalar(sql, p);
}

// The table name is joined into the SQL as it stands, so pass a plain table name and not a value.
int count(db::Connection& c, const QString& table)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Called before a receive table is filled. smallProject() and clientCopy() append to what they
// find, so rows left from an earlier trip would be taken for part of the next one.
void reopen(db::MemTable& t)
{
    t.close();
    t.open();
}

// One test's world: a temporary folder, a master database in it, a data module on that master and
// scripted answers for dialogs. The member order matters: master needs dir and dm needs master,
// and since members are destroyed in reverse, the data module goes before the folder under its
// files is removed.
struct Rig {
    QTemporaryDir dir;
    QString master = test::makeMaster(dir.path());
    test::DataModuleFixture dm{QString(), master};
    ui::ScriptedModals modals;

    Rig()
    {
        // The folder has to exist before an import writes into it. The failure test later lists it
        // to see that nothing was left.
        QDir().mkpath(projects());
        for (db::MemTable* t : {&dm->dxProjMob, &dm->dxPersMob, &dm->dxFamMob, &dm->dxChildMob, &dm->dxDatesMob,
                                &dm->dxPlaceMob})
            reopen(*t);
    }
    QString projects() const { return dir.path() + QStringLiteral("/projects"); }

    // Options for one import: target -1 makes a new project, any other value is the PROJ_ID to
    // write into. checkpoint and openProject stay at their defaults for the tests to set. The
    // result points at the rig's master connection, so it must not outlive the rig.
    MobileImportOptions options(int target)
    {
        MobileImportOptions o;
        o.master = &dm->ADOConnectionM;
        o.templateDir = test::binDir();
        o.projectsFolder = projects();
        o.target = target;
        o.desktopId = kDesktop;
        return o;
    }

    // Enters an existing database file in the master and returns its PROJ_ID. PERS_COUNT starts at
    // 0, which lets a test see the import bring it up to date. The id has to be read before
    // anything else is inserted on this connection.
    int registerProject(const QString& file)
    {
        dm->ADOConnectionM.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, "
                                               "IS_EXAMPLE, GROUP_ID, PERS_COUNT) VALUES ('Target', ?, '', '', 1, 0, 0, 0)"),
                                {{{}, file}});
        return int(dm->ADOConnectionM.lastInsertId());
    }

    // A small received project: two persons born in one place, a family with
    // an unknown husband, a child link.
    void smallProject(const QString& lang)
    {
        // The client's project number 12 becomes part of the new file's name (PROJ_12_...). The
        // external id is null, so this project claims no desktop project as its origin until a
        // test sets one.
        dm->dxProjMob.appendRecord({12, n(), QStringLiteral("PHONE"), QStringLiteral("Mob"), QStringLiteral("desc"), lang});
        dm->dxDatesMob.appendRecord({3, n(), 0, 0, 0, 1, 2, 1900, 0, 0, 0, 0, QStringLiteral("01.02.1900")});
        // Longitude comes before latitude in this table: 37.6173 is the longitude and 55.7558 the
        // latitude, and the new project test checks that they land in the right columns.
        dm->dxPlaceMob.appendRecord({4, -1, 0, 1, QStringLiteral("Town"), QStringLiteral("Town"), 37.6173, 55.7558, QString()});
        // Used as the first person's death place. Both coordinates are 0.0, which the import is
        // expected to store as null.
        dm->dxPlaceMob.appendRecord({5, -1, 0, 1, QStringLiteral("Zero"), QStringLiteral("Zero"), 0.0, 0.0, QString()});
        // The four references are birth date 3, birth place 4, death date 99 and death place 5. No
        // date row 99 is received, so the import has to store null there instead of a reference
        // that leads nowhere.
        dm->dxPersMob.appendRecord({1, n(), QStringLiteral("M"), QStringLiteral("Иван"), QString(), QStringLiteral("Иванов"),
                                    QString(), true, false, QString(), 3, 4, 99, 5, n()});
        dm->dxPersMob.appendRecord({2, n(), QStringLiteral("F"), QStringLiteral("Анна"), QString(), QStringLiteral("Иванова"),
                                    QString(), false, false, QStringLiteral("note"), n(), 4, n(), n(), n()});
        // Family 7 has a null husband and person 2 as wife. The child link below puts person 1
        // into it, so both the family and the link need their person numbers mapped to those of
        // the new project.
        dm->dxFamMob.appendRecord({7, n(), n(), 2, 1, false, n(), QString(), n()});
        dm->dxChildMob.appendRecord({9, n(), 7, 1, 1, 1, QString()});
    }
};

} // namespace

// Imports smallProject() with no target and reads the result back from the master and from the new
// file, through a connection of its own.
TEST(SyncImport, NewProjectHoldsTheReceivedRows)
{
    struct Case {
        const char* lang;
        int langId;
    };
    // "en" shows that the language code is matched in lower case too, and "XX" that an unknown
    // code falls back to language 1.
    for (const Case& c : {Case{"RU", 1}, Case{"en", 2}, Case{"XX", 1}}) {
        SCOPED_TRACE(c.lang);
        Rig rig;
        rig.smallProject(QString::fromLatin1(c.lang));
        const MobileImportResult r = ImportMobileProject(rig.dm.dm(), rig.dm->ADOConnectionA, rig.options(-1));
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.created);
        db::Connection& m = rig.dm->ADOConnectionM;
        const QString file = one(m, QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toString();
        // The name is the client's project number, then six digits, a hyphen and six digits. No
        // suffix is allowed here, since this is the first project in a fresh folder; the test of
        // several receives in a row accepts one.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("/projects/PROJ_12_\\d{6}-\\d{6}\\.kldb$")).match(file).hasMatch()) << file.toStdString();
        EXPECT_TRUE(QFileInfo(file).isFile());
        // chopped(5) takes off ".kldb", so the folder expected beside PROJ_12_x.kldb is
        // PROJ_12_x_files.
        EXPECT_TRUE(QFileInfo(file.chopped(5) + QStringLiteral("_files")).isDir());
        EXPECT_EQ(one(m, QStringLiteral("SELECT LANG_ID FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toInt(), c.langId);
        EXPECT_EQ(one(m, QStringLiteral("SELECT PROJ_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toString(), QStringLiteral("Mob"));
        db::Connection p;
        p.open(file);
        // The project's name is kept twice, in the master's PROJ row and in the project's own
        // CONFIG, and the import has to write both.
        EXPECT_EQ(one(p, QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'NAME'")).toString(), QStringLiteral("Mob"));
        EXPECT_EQ(count(p, QStringLiteral("PERS")), 2);
        // Person "0" is living (1); the unreceived death date is null.
        EXPECT_EQ(one(p, QStringLiteral("SELECT IS_LIFE FROM PERS WHERE SURN = 'Иванов'")).toInt(), 1);
        EXPECT_TRUE(one(p, QStringLiteral("SELECT DEAD_DATE_ID FROM PERS WHERE SURN = 'Иванов'")).isNull());
        EXPECT_EQ(one(p, QStringLiteral("SELECT D.DATE_STR FROM PERS AS P INNER JOIN DATES AS D ON P.BIRTH_DATE_ID = "
                                        "D.DATE_ID WHERE P.SURN = 'Иванов'")).toString(), QStringLiteral("01.02.1900"));
        // The received rows carry no display name, so a filled one shows that the import built it
        // from the parts of the name.
        EXPECT_FALSE(one(p, QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE SURN = 'Иванов'")).toString().isEmpty());
        // One place for both births, full precision; a zero coordinate is null.
        EXPECT_EQ(one(p, QStringLiteral("SELECT COUNT(DISTINCT BIRTH_PLACE_ID) FROM PERS")).toInt(), 1);
        EXPECT_EQ(one(p, QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE SHORT_NAME = 'Town'")).toInt(), 1);
        EXPECT_DOUBLE_EQ(one(p, QStringLiteral("SELECT LATITUDE FROM PLACE WHERE SHORT_NAME = 'Town'")).toDouble(), 55.7558);
        EXPECT_DOUBLE_EQ(one(p, QStringLiteral("SELECT LONGITUDE FROM PLACE WHERE SHORT_NAME = 'Town'")).toDouble(), 37.6173);
        EXPECT_TRUE(one(p, QStringLiteral("SELECT LATITUDE FROM PLACE WHERE SHORT_NAME = 'Zero'")).isNull());
        // The family: no husband, the wife mapped, not divorced; its child.
        EXPECT_TRUE(one(p, QStringLiteral("SELECT PERS1_ID FROM FAM")).isNull());
        EXPECT_EQ(one(p, QStringLiteral("SELECT P.SURN FROM FAM AS F INNER JOIN PERS AS P ON F.PERS2_ID = P.PERS_ID")).toString(), QStringLiteral("Иванова"));
        EXPECT_EQ(one(p, QStringLiteral("SELECT IS_RAZVOD FROM FAM")).toInt(), 0);
        EXPECT_EQ(one(p, QStringLiteral("SELECT P.SURN FROM CHILD AS C INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID")).toString(), QStringLiteral("Иванов"));
        EXPECT_EQ(rig.modals.shown(), 0);
    }
}

// Breaks off an import into a new project and checks both places it could leave traces: the
// master's PROJ table and the projects folder.
TEST(SyncImport, FailureWhileWritingLeavesNothing)
{
    Rig rig;
    rig.smallProject(QStringLiteral("RU"));
    // Answers the one dialog the failed import shows. The count checked below makes sure the user
    // is told of the failure, and told once.
    rig.modals.push([](QDialog&) { return int(QDialog::Rejected); });
    MobileImportOptions o = rig.options(-1);
    // The import calls checkpoint with the name of the step it has reached. Throwing at "families"
    // makes it fail there, while the other steps pass.
    o.checkpoint = [](const char* step) {
        if (QLatin1String(step) == QLatin1String("families"))
            throw Error(QStringLiteral("injected"));
    };
    const int before = count(rig.dm->ADOConnectionM, QStringLiteral("PROJ"));
    const MobileImportResult r = ImportMobileProject(rig.dm.dm(), rig.dm->ADOConnectionA, o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rig.modals.shown(), 1);
    EXPECT_EQ(count(rig.dm->ADOConnectionM, QStringLiteral("PROJ")), before);
    // Hidden entries are listed too, so a leftover database, files folder or hidden temporary file
    // would all fail the check.
    EXPECT_TRUE(QDir(rig.projects()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The target starts as a full project with events, documents and history. After the import it must
// hold just what smallProject() received, because a project from another desktop is not merged.
TEST(SyncImport, ProjectOfAnotherDesktopReplacesTheTarget)
{
    Rig rig;
    const test::CopySource src = test::makeCopySource(rig.dir.path() + QStringLiteral("/src"));
    const int target = rig.registerProject(src.database);
    rig.smallProject(QStringLiteral("RU"));
    rig.dm->dxProjMob.setValueAt(0, 1, target); // its own number, but another desktop's
    // A failure in the families step leaves every table as it was.
    {
        rig.modals.push([](QDialog&) { return int(QDialog::Rejected); });
        MobileImportOptions o = rig.options(target);
        o.checkpoint = [](const char* step) {
            if (QLatin1String(step) == QLatin1String("families"))
                throw Error(QStringLiteral("injected"));
        };
        // The hash covers the whole database, so it also catches a change in a table the checks
        // further down do not name. The import's connection is closed before the second hash, so
        // that nothing it holds open can affect the comparison.
        const QByteArray before = test::hashDatabase(src.database);
        EXPECT_FALSE(ImportMobileProject(rig.dm.dm(), rig.dm->ADOConnectionA, o).ok);
        rig.dm->ADOConnectionA.close();
        EXPECT_EQ(test::hashDatabase(src.database), before);
    }
    // Uses the same receive tables as the failed attempt without filling them again, so a failed
    // import must leave those as they were as well.
    ASSERT_TRUE(ImportMobileProject(rig.dm.dm(), rig.dm->ADOConnectionA, rig.options(target)).ok);
    rig.dm->ADOConnectionA.close();
    db::Connection p;
    p.open(src.database);
    // None of these tables has a counterpart in what a client sends. Rows left in them would
    // belong to persons and families that have been replaced.
    for (const char* t : {"PERS_EVEN", "PERS_FACT", "PERS_NAME", "PERS_DOC", "PERS_SOUR", "PERS_HIST", "FAM_DOC",
                          "FAM_HIST", "PERS_AVAT", "EVEN_SORT"})
        EXPECT_EQ(count(p, QLatin1String(t)), 0) << t;
    // The place with PLACE_ID 1 is exempt: it may stay when the target's other places are removed.
    EXPECT_EQ(one(p, QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE PLACE_ID <> 1 AND SHORT_NAME <> 'Town' AND "
                                    "SHORT_NAME <> 'Zero'")).toInt(), 0);
    EXPECT_EQ(count(p, QStringLiteral("PERS")), 2);
    EXPECT_EQ(count(p, QStringLiteral("FAM")), 1);
    EXPECT_EQ(count(p, QStringLiteral("CHILD")), 1);
    // registerProject() entered 0, so 2 shows that the import counted the persons it wrote and
    // updated the master.
    EXPECT_EQ(one(rig.dm->ADOConnectionM, QStringLiteral("SELECT PERS_COUNT FROM PROJ WHERE PROJ_ID = ?"), {{{}, target}}).toInt(), 2);
}

namespace {

// What a client stores of a desktop project and sends back: the desktop's
// messages split on their separators, the client's own numbers, the desktop's
// ids kept as external ids.
void clientCopy(DmMemTables& t, const ProjectForMobile& m, int target)
{
    // Splits one message into records. The last byte is dropped, empty parts between "|" are
    // skipped and the first three parts are the header: "A|B|C|5#x#|" and a closing byte give the
    // single record "5", "x", "". Empty fields within a record are kept, because the code below
    // picks values by position.
    auto records = [](const QByteArray& line) {
        std::vector<QStringList> out;
        // The desktop's values are not quoted: they split on the separators alone.
        const QStringList f = QString::fromUtf8(line.chopped(1)).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (int i = 3; i < f.size(); ++i)
            out.push_back(f[i].split(QLatin1Char('#')));
        return out;
    };
    // Turns a desktop number into the client's. With offset 1000, "12" becomes 1012; an empty
    // field stays null and does not become 1000. Offset 0 is for plain numbers that may be
    // missing.
    auto id = [](const QString& s, int offset) { return s.isEmpty() ? QVariant() : QVariant(s.toInt() + offset); };
    const QStringList proj = m.projectRecord.split(QLatin1Char('#'));
    // The target as external id together with kDesktop is what makes the import treat this as a
    // project coming home. The 77 is the client's own number for it.
    t.dxProjMob.appendRecord({77, target, kDesktop, proj.value(1), proj.value(2), proj.value(3)});
    // From the desktop's person number to the client's date number. The dates arrive in messages
    // of their own, 3 for births and 4 for deaths, so both maps must be filled before the persons
    // are built.
    QHash<int, int> birth, death;
    for (int k : {3, 4})
        for (const QStringList& v : records(m.data[size_t(k)])) {
            QVariantList r{v[1].toInt() + 5000, v[1].toInt()};
            for (int i = 2; i <= 11; ++i)
                r.append(v[i].toInt());
            r.append(v[12]);
            // A date may be named by more than one record. Its row is added once, but the person
            // is entered in the map either way, so a shared date keeps all its references.
            if (t.dxDatesMob.find(QStringLiteral("DATE_ID"), r[0]) < 0)
                t.dxDatesMob.appendRecord(r);
            (k == 3 ? birth : death).insert(v[0].toInt(), v[1].toInt() + 5000);
        }
    // A place may appear in both messages and for many persons, so it is looked up under its new
    // number before it is added. Fields 7 and 6 are swapped on purpose: the message has latitude
    // first, the receive table longitude.
    for (int k : {5, 6})
        for (const QStringList& v : records(m.data[size_t(k)]))
            if (t.dxPlaceMob.find(QStringLiteral("PLACE_ID"), v[1].toInt() + 7000) < 0)
                t.dxPlaceMob.appendRecord({v[1].toInt() + 7000, v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4], v[5],
                                           v[7].toDouble(), v[6].toDouble(), v[8]});
    // The surname is field 2 of the message but follows the first and middle names in the receive
    // table. Flags arrive as text, and anything other than "True" counts as false. Persons get
    // offset 1000, which the families and child links below must use too.
    for (const QStringList& v : records(m.data[0])) {
        const int pid = v[0].toInt();
        t.dxPersMob.appendRecord({pid + 1000, pid, v[1], v[3], v[4], v[2], v[5], v[6] == QLatin1String("True"),
                                  v[12] == QLatin1String("True"), v[13],
                                  birth.contains(pid) ? QVariant(birth[pid]) : QVariant(), id(v[8], 7000),
                                  death.contains(pid) ? QVariant(death[pid]) : QVariant(), id(v[10], 7000), n()});
    }
    for (const QStringList& v : records(m.data[1]))
        t.dxFamMob.appendRecord({v[0].toInt() + 2000, v[0].toInt(), id(v[1], 1000), id(v[2], 1000), id(v[3], 0),
                                 v[4] == QLatin1String("True"), n(), v[5], n()});
    // Offset 2000 leads to the family and 1000 to the person, matching the rows built above. The
    // description is left empty because a child link's note is not sent.
    for (const QStringList& v : records(m.data[2]))
        t.dxChildMob.appendRecord({v[0].toInt() + 3000, v[0].toInt(), id(v[1], 2000), id(v[2], 1000), id(v[3], 0),
                                   id(v[4], 0), QString()});
}

} // namespace

// Back into the project it came from, open in the program or not: the
// persons and families the client dropped go the way the person delete takes
// them, on the connection the import writes through.
TEST(SyncImport, RoundTripKeepsWhatTheExchangeDoesNotCarry)
{
    // Both runs make the same checks. What differs is the connection the import writes through and
    // the one the test reads with.
    for (const bool intoOpen : {true, false}) {
        SCOPED_TRACE(intoOpen ? "into the open project" : "into a project that is not open");
        Rig rig;
        const test::CopySource src = test::makeCopySource(rig.dir.path() + QStringLiteral("/src"));
        const int target = rig.registerProject(src.database);
        const int husband = src.id.at("husband");
        const int wife = src.id.at("wife");
        const int child = src.id.at("child");
        db::Connection closed;
        closed.open(src.database);
        // Neither value has a place in the rows clientCopy() builds, so the import can keep them
        // only by updating the person's row and not replacing it.
        closed.exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = X'FFD8', NPFX = 'Dr' WHERE PERS_ID = ?"), {{{}, husband}});
        // What hangs on the child the client will drop: a dated event of its
        // own, a second name, a favourite.
        closed.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, Y1, DATE_STR) VALUES (1, 0, 1990, '1990')"));
        const qint64 childDate = closed.lastInsertId();
        closed.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (94, ?, ?)"),
                    {{{}, child}, {{}, childDate}});
        closed.exec(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, SURN) VALUES (?, 1, 'Old')"), {{{}, child}});
        closed.exec(QStringLiteral("INSERT INTO FAV_PERS (PARENT_ID, FAV_NAME, PERS_ID) VALUES (0, 'Child', ?)"), {{{}, child}});
        // The preparations above need a connection in both runs. For the open project it is closed
        // first, so that the program's own connection is the one holding the file.
        if (intoOpen) {
            closed.close();
            rig.dm.connectProject(src.database);
        }
        db::Connection& p = intoOpen ? rig.dm->ADOConnection : closed;
        // Lists the events that do not belong to the child, with both persons named in them. "OR
        // PERS_ID IS NULL" is needed because a comparison with null is not true in SQL and would
        // drop events without a main person. The sort by key makes two listings comparable.
        const auto eventRows = [&] {
            QStringList all;
            db::Statement st(p, QStringLiteral("SELECT PERS_EVEN_ID, PERS_ID, PERS_ID2, EVEN_TYPE_ID FROM PERS_EVEN WHERE "
                                               "PERS_ID <> ? OR PERS_ID IS NULL ORDER BY 1"));
            st.bind(1, child);
            while (st.step())
                all << st.text(0) + QLatin1Char(',') + st.text(1) + QLatin1Char(',') + st.text(2) + QLatin1Char(',') + st.text(3);
            return all.join(QLatin1Char(';'));
        };
        const QString events = eventRows();
        const int places = count(p, QStringLiteral("PLACE"));
        // One dropped, one added.
        const int persons = count(p, QStringLiteral("PERS"));
        // Every table naming a person, to find what the dropped one left behind.
        QStringList personTables;
        // Found from the schema and not from a fixed list, so a table with a PERS_ID column added
        // later is checked without changing the test.
        for (const QString& t : p.tables())
            if (p.columnExists(t, QStringLiteral("PERS_ID")))
                personTables << t;
        QStringList childRows;
        for (const QString& t : std::as_const(personTables))
            if (one(p, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PERS_ID = ?").arg(t), {{{}, child}}).toInt() > 0)
                childRows << t;
        // Keeps the later check for leftovers from passing on nothing. PERS, CHILD, PERS_EVEN,
        // PERS_NAME and FAV_PERS already make five tables that hold the child.
        ASSERT_GE(childRows.size(), 5) << childRows.join(QLatin1Char(' ')).toStdString();

        // The first trip brings the client's changes, the second sends the result out and back
        // untouched. It would show a person added twice, a place copied again or a rename lost
        // once the new rows have desktop numbers of their own.
        for (int trip = 0; trip < 2; ++trip) {
            SCOPED_TRACE(trip);
            for (db::MemTable* t : {&rig.dm->dxProjMob, &rig.dm->dxPersMob, &rig.dm->dxFamMob, &rig.dm->dxChildMob,
                                    &rig.dm->dxDatesMob, &rig.dm->dxPlaceMob})
                reopen(*t);
            const ProjectForMobile m = buildProjectForMobile(rig.dm->ADOConnectionM, rig.dm->ADOConnectionA, target);
            // Sending and importing both use this connection, so it is closed between them.
            rig.dm->ADOConnectionA.close();
            clientCopy(rig.dm.dm(), m, target);
            db::MemTable& pm = rig.dm->dxPersMob;
            if (trip == 0) {
                // The client renamed the husband, dropped the child and added a person.
                const int h = pm.find(QStringLiteral("EXTERNAL_ID"), husband);
                // find() gives a position in the table, which storedRow() turns into the row
                // number setValueAt() expects. moveTo() below takes the position itself.
                pm.setValueAt(pm.storedRow(h), pm.fieldIndex(QStringLiteral("FIRST_NAME")), QStringLiteral("Johann"));
                pm.moveTo(pm.find(QStringLiteral("EXTERNAL_ID"), child));
                pm.deleteRecord();
                db::MemTable& cm = rig.dm->dxChildMob;
                // The links go too, or one would still name the dropped person. Deleting the first
                // record until none is left avoids stepping through a table that shrinks.
                while (cm.recordCount() > 0) {
                    cm.first();
                    cm.deleteRecord();
                }
                // With no external id, Nina is new to the desktop. One person dropped and one
                // added leaves the number of persons as it was, which is why the count below is
                // compared with the original one.
                pm.appendRecord({9999, n(), QStringLiteral("F"), QStringLiteral("Nina"), QString(), QStringLiteral("New"),
                                 QString(), true, false, QString(), n(), n(), n(), n(), n()});
            }
            MobileImportOptions o = rig.options(target);
            // Tells the import that the target is open in the program. In the other run it is left
            // unset and the test's own connection stays open beside the import.
            if (intoOpen)
                o.openProject = &rig.dm->ADOConnection;
            ASSERT_TRUE(ImportMobileProject(rig.dm.dm(), rig.dm->ADOConnectionA, o).ok);
            rig.dm->ADOConnectionA.close();
            EXPECT_EQ(one(p, QStringLiteral("SELECT GIVN FROM PERS WHERE PERS_ID = ?"), {{{}, husband}}).toString(), QStringLiteral("Johann"));
            EXPECT_EQ(one(p, QStringLiteral("SELECT NPFX FROM PERS WHERE PERS_ID = ?"), {{{}, husband}}).toString(), QStringLiteral("Dr"));
            EXPECT_EQ(one(p, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, husband}}).toByteArray(), QByteArray("\xFF\xD8"));
            EXPECT_TRUE(one(p, QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, husband}}).toString().contains(QStringLiteral("Johann")));
            EXPECT_EQ(count(p, QStringLiteral("PERS_AVAT")), 1);
            EXPECT_TRUE(one(p, QStringLiteral("SELECT PERS_ID FROM PERS WHERE PERS_ID = ?"), {{{}, wife}}).isValid());
            EXPECT_EQ(count(p, QStringLiteral("PERS")), persons);
            EXPECT_EQ(one(p, QStringLiteral("SELECT COUNT(*) FROM PERS WHERE SURN = 'New'")).toInt(), 1);
            // The dropped person is gone from every table, its events with it.
            for (const QString& t : std::as_const(personTables))
                EXPECT_EQ(one(p, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PERS_ID = ?").arg(t), {{{}, child}}).toInt(), 0) << t.toStdString();
            // The date was used by the child's event alone, so it has to go with the event and not
            // stay behind as a row nothing refers to.
            EXPECT_FALSE(one(p, QStringLiteral("SELECT DATE_ID FROM DATES WHERE DATE_ID = ?"), {{{}, childDate}}).isValid());
            // Events and their participants point where they did.
            EXPECT_EQ(eventRows(), events);
            // No date reference dangles; no place is added twice.
            EXPECT_EQ(one(p, QStringLiteral("SELECT COUNT(*) FROM PERS AS P WHERE (P.BIRTH_DATE_ID IS NOT NULL AND NOT EXISTS "
                                            "(SELECT 1 FROM DATES WHERE DATE_ID = P.BIRTH_DATE_ID)) OR (P.DEAD_DATE_ID IS NOT "
                                            "NULL AND NOT EXISTS (SELECT 1 FROM DATES WHERE DATE_ID = P.DEAD_DATE_ID))")).toInt(), 0);
            EXPECT_EQ(count(p, QStringLiteral("PLACE")), places);
            EXPECT_EQ(rig.modals.shown(), 0);
        }
    }
}

// The wire loses line breaks and swaps "|" and "#" for look-alikes, and a
// phone may keep only the start of a long note: a value that comes back as it
// was sent keeps the desktop's whole text, a value the client changed is
// merged with it (what the client never held stays), for persons, families
// and child links (whose notes do not go out at all).
TEST(SyncImport, RoundTripKeepsNotesTheWireCannotCarry)
{
    // 37 characters repeated 64 times, well past 255, with both separators in each repeat but no
    // line break. A cut or a look-alike left in the stored text therefore shows up in the
    // comparison.
    const QString longNote = QStringLiteral("Lived at the mill | worked # nights. ").repeated(64); // 2,368 characters
    // Mixes "\r\n" and "\n", so line breaks that are put back in one uniform style would not pass.
    const QString lines = QStringLiteral("First line\r\nSecond line\nThird line");
    struct Case {
        const char* name;
        const char* who; // the row whose note the client sends back
        QString desktop;
        std::function<QString(const QString& received)> client;
        // The note stored, from the desktop's and the one the client sent.
        std::function<QString(const QString& desktop, const QString& sent)> stored;
    };
    const auto same = [](const QString& r) { return r; };
    const auto desktop = [](const QString& d, const QString&) { return d; };
    const auto phone = [](const QString&, const QString& s) { return s; };
    // The expected texts are built from the desktop's note where the client left it alone, so
    // separators and line breaks must be restored there even if another part was edited. Typing on
    // from character 250 gives 250 characters, the 22 new ones and the 2,113 after the first 255.
    // An empty note counts as a deletion for a person, whose note was sent, but not for a child
    // link, whose note was not.
    const std::vector<Case> cases = {
        {"long person note unchanged", "husband", longNote, same, desktop},
        {"multi-line person note unchanged", "husband", lines, same, desktop},
        {"long family note unchanged", "family", longNote, same, desktop},
        {"multi-line family note unchanged", "family", lines, same, desktop},
        {"child note, not sent, comes back empty", "childLink", lines, same, desktop},
        // A phone that kept the first 255 characters typed over the end of
        // them and on: the rest (no line breaks in this note) follows its
        // text.
        {"long person note typed on past its part", "husband", longNote,
         [](const QString& r) -> QString { return r.left(250) + QStringLiteral("Rewritten on the phone"); },
         [](const QString& d, const QString&) -> QString { return d.left(250) + QStringLiteral("Rewritten on the phone") + d.mid(255); }},
        // Rewritten short of 255 characters, the note reads as well as a
        // phone holding all of it that rewrote it whole: both texts stay.
        {"long person note rewritten", "husband", longNote, [](const QString&) { return QStringLiteral("Rewritten on the phone"); },
         [](const QString& d, const QString& s) -> QString {
             // The client's text is 22 characters long, too short to tell a replaced beginning
             // from a replaced whole. Nothing is discarded: the desktop's note comes first, then a
             // caption line from the program's texts, then the client's.
             return d + QStringLiteral("\n") + GetUIString(LocRes::sSyncPhoneText) + QStringLiteral("\n") + s;
         }},
        {"family note added to", "family", lines, [](const QString& r) -> QString { return r + QStringLiteral(" (checked)"); },
         [](const QString& d, const QString&) -> QString { return d + QStringLiteral(" (checked)"); }},
        {"person note emptied", "husband", lines, [](const QString&) { return QString(); }, phone},
        {"child note written on the phone", "childLink", lines, [](const QString&) { return QStringLiteral("adopted"); }, phone},
    };
    // Each case gets a new rig and a new copy of the source project, so no note or record of an
    // earlier exchange can influence the merge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const test::CopySource src = test::makeCopySource(rig.dir.path() + QStringLiteral("/src"));
        const int target = rig.registerProject(src.database);
        const QString who = QString::fromLatin1(c.who);
        const int husband = src.id.at("husband");
        const int family = src.id.at("family");
        const int child = src.id.at("child");
        db::Connection p;
        p.open(src.database);
        const QString sql = who == QLatin1String("husband") ? QStringLiteral("UPDATE PERS SET NOTES = ? WHERE PERS_ID = ?")
                          : who == QLatin1String("family")  ? QStringLiteral("UPDATE FAM SET NOTES = ? WHERE FAM_ID = ?")
                                                            : QStringLiteral("UPDATE CHILD SET NOTES = ? WHERE PERS_ID = ?");
        // For a child link this is the child's person number, because the CHILD row is selected by
        // PERS_ID both when the note is set and when it is read back.
        const int key = who == QLatin1String("husband") ? husband : who == QLatin1String("family") ? family : child;
        p.exec(sql, {{{}, c.desktop}, {{}, key}});
        // The wife's note is the control: no case edits it, yet it makes the same trip.
        const QString wifeNote = one(p, QStringLiteral("SELECT NOTES FROM PERS WHERE PERS_ID = ?"), {{{}, src.id.at("wife")}}).toString();

        const ProjectForMobile m = buildProjectForMobile(rig.dm->ADOConnectionM, rig.dm->ADOConnectionA, target);
        rig.dm->ADOConnectionA.close();
        clientCopy(rig.dm.dm(), m, target);
        // What the receive table holds of the note, and what the client makes of it.
        db::MemTable& t = who == QLatin1String("husband") ? rig.dm->dxPersMob
                        : who == QLatin1String("family")  ? rig.dm->dxFamMob
                                                          : rig.dm->dxChildMob;
        // Persons and families are found by the key used above. A child link's external id is its
        // CHILD_ID, which has to be looked up from the person first.
        const int row = t.storedRow(t.find(QStringLiteral("EXTERNAL_ID"),
                                           who == QLatin1String("childLink")
                                               ? one(p, QStringLiteral("SELECT CHILD_ID FROM CHILD WHERE PERS_ID = ?"), {{{}, child}}).toInt()
                                               : key));
        const int col = t.fieldIndex(QStringLiteral("DESCRIPTION"));
        const QString received = t.valueAt(row, col).toString();
        if (who != QLatin1String("childLink")) {
            // Line breaks vanish while "|" and "#" are swapped one for one, so the length drops by
            // the line break characters alone: the three-line note goes from 34 to 31, the long
            // one stays at 2,368. This also proves that the long note was sent whole.
            EXPECT_EQ(received.size(), c.desktop.size() - c.desktop.count(QLatin1Char('\r')) - c.desktop.count(QLatin1Char('\n')));
            EXPECT_FALSE(received.contains(QLatin1Char('\n')));
        }
        const QString sent = c.client(received);
        t.setValueAt(row, col, sent);
        ASSERT_TRUE(ImportMobileProject(rig.dm.dm(), rig.dm->ADOConnectionA, rig.options(target)).ok);
        rig.dm->ADOConnectionA.close();
        const QString stored = one(p, QStringLiteral("SELECT NOTES FROM %1 WHERE %2 = ?")
                                          .arg(who == QLatin1String("husband") ? QStringLiteral("PERS")
                                               : who == QLatin1String("family") ? QStringLiteral("FAM")
                                                                                 : QStringLiteral("CHILD"),
                                               who == QLatin1String("husband") ? QStringLiteral("PERS_ID")
                                               : who == QLatin1String("family") ? QStringLiteral("FAM_ID")
                                                                                 : QStringLiteral("PERS_ID")),
                                   {{{}, key}})
                                   .toString();
        // The expected text is worked out from the desktop's original and what the client sent,
        // not from what it received, so a stored look-alike counts as a difference.
        EXPECT_EQ(stored, c.stored(c.desktop, sent));
        // A note nobody touched is whole as well.
        EXPECT_EQ(one(p, QStringLiteral("SELECT NOTES FROM PERS WHERE PERS_ID = ?"), {{{}, src.id.at("wife")}}).toString(), wifeNote);
    }
}

// Two receives of the same client project within one second each make a
// project of their own.
TEST(SyncImport, ReceivesWithinOneSecondGetTheirOwnProjects)
{
    Rig rig;
    QStringList files;
    // The client's project number is 12 in all rounds, so names built from the number and the time
    // alone would collide when rounds fall within the same second.
    for (int i = 0; i < 3; ++i) {
        for (db::MemTable* t : {&rig.dm->dxProjMob, &rig.dm->dxPersMob, &rig.dm->dxFamMob, &rig.dm->dxChildMob,
                                &rig.dm->dxDatesMob, &rig.dm->dxPlaceMob})
            reopen(*t);
        rig.smallProject(QStringLiteral("RU"));
        const MobileImportResult r = ImportMobileProject(rig.dm.dm(), rig.dm->ADOConnectionA, rig.options(-1));
        // Releases the project just written before the next round makes another one through the
        // same connection.
        rig.dm->ADOConnectionA.close();
        ASSERT_TRUE(r.ok) << i;
        files << one(rig.dm->ADOConnectionM, QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toString();
    }
    EXPECT_EQ(rig.modals.shown(), 0);
    // As a set, equal names would fall together and give fewer than 3.
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), 3) << files.join(QLatin1Char(' ')).toStdString();
    for (const QString& f : std::as_const(files)) {
        EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();
        // The "_" and number at the end are optional: a name needs them if it is already taken,
        // but not if the clock has moved on a second between two rounds. The test passes either
        // way.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("/PROJ_12_\\d{6}-\\d{6}(_\\d+)?\\.kldb$")).match(f).hasMatch()) << f.toStdString();
    }
}
