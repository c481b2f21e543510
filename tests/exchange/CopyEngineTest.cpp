/*
 * Runs whole copy jobs against real project databases and checks what ends up in the target file
 * and its documents folder. A test builds a source and a target inside the fixture's temporary
 * folder, starts the job through the fixture's run helper, then opens the target again and queries
 * it with SQL. The helpers above the tests read single values, list folders and look up reported
 * problems. The job's result is checked before the target is queried, since the queries mean
 * little after a failed copy. Expected rows are mostly found by name, because a row's key in the
 * target may differ from its key in the source.
 */
#include "common/strings/UIStrings.h"
#include "exchange/copy/CopyJob.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/CopyFixture.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kl::test {

namespace {

using copy::JobOptions;
using copy::JobResult;
using copy::Mode;
using copy::Variant;

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens its own read-only connection for the call, so the value comes from what the job left in
// the file and the check cannot change the target.
QVariant scalar(const QString& db, const QString& sql, const db::Params& params = {})
{
    db::Connection c;
    c.open(db, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
    return c.scalar(sql, params);
}

// The files of a folder, sorted.
QStringList filesOf(const QString& folder)
{
    // Hidden files are listed too, so a leftover whose name starts with a dot would fail a
    // comparison. A folder that does not exist gives an empty list, and pipes and devices are left
    // out, because QDir lists those only with the System filter.
    QStringList l = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    l.sort();
    return l;
}

// Compares the reason as the finished interface text, so the job must have taken its message from
// the same string resource and in the same language as the test.
bool hasProblem(const JobResult& r, const QString& table, LocRes reason)
{
    for (const copy::Problem& p : r.problems)
        if (p.table == table && p.reason == GetUIString(reason))
            return true;
    return false;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// temporary folder and master and can reuse file names such as "src" or "Target".
class CopyEngine : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay declared after the folder: members are initialised in order of declaration, and
    // this one uses its path.
    QString master = makeMaster(dir.path());

    // The file name comes straight from the argument, so a test that runs several jobs into
    // separate projects passes a different name each time.
    QString newTarget(const QString& name = QStringLiteral("Target"))
    {
        return makeProject(dir.path(), QStringLiteral("ru"), name + QStringLiteral(".kldb"));
    }

    // With the defaults this is a plain copy of all persons, without a step hook or a cancel flag.
    // The flag is passed as a bare pointer, so the caller keeps it alive until the job returns.
    JobResult run(const QStringList& sources, const QString& target, const QString& docs, Variant variant = Variant::Copy,
                  Mode mode = Mode::AllPersons, QSet<qint64> lines = {}, QSet<qint64> persons = {},
                  std::function<void(const QString&)> atStep = {}, const std::atomic<bool>* cancel = nullptr)
    {
        JobOptions o;
        o.masterPath = master;
        o.templateDir = binDir();
        o.targetFile = target;
        o.docFolder = docs;
        for (const QString& s : sources)
            o.sources << copy::JobSource{0, QFileInfo(s).baseName(), s, {}};
        o.variant = variant;
        o.mode = mode;
        o.lines = std::move(lines);
        o.persons = std::move(persons);
        o.atStep = std::move(atStep);
        o.cancel = cancel;
        return copy::runCopyJob(o);
    }
};

// Columns that a copy writes anew by design: file paths, a new fact type's
// column and table flag, favourites, twins, coordinates of 0 and numbers
// that name rows (checked apart).
const QStringList kRewritten{QStringLiteral("FILE_PATH"), QStringLiteral("FILE_PATH_BACK"), QStringLiteral("COLUMN_NAME"),
                             QStringLiteral("SHOW_IN_TBL"), QStringLiteral("FAVORITE"),     QStringLiteral("TWINS_ID"),
                             QStringLiteral("VALUE_NUMBER"), QStringLiteral("LATITUDE"),    QStringLiteral("LONGITUDE")};

// The rows of `dump` that `base` does not hold (each base row taken away once).
QStringList added(QStringList dump, const QStringList& base)
{
    // Removing one match per base row keeps true duplicates: from a, a, b with a base of a, the
    // result is a, b. Removing all matches would hide a row that was copied twice.
    for (const QString& row : base)
        dump.removeOne(row);
    return dump;
}

} // namespace

// Dumps an untouched project, the source and the target, takes the untouched project's rows away
// from the other two, and compares what remains table by table. Rows that every new project holds
// therefore cannot hide a difference or cause one. Columns the copy rewrites are left to the
// single queries further down.
TEST_F(CopyEngine, WholeCopyEqualsTheSourceTableByTable)
{
    const CopySource s = makeCopySource(dir.file(QStringLiteral("src")));
    const QString target = newTarget();
    const QString docs = dir.file(QStringLiteral("Target_files"));
    const JobResult r = run({s.database}, target, docs);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Keeps both databases for a look by hand after the temporary folder is gone. QFile::copy does
    // not overwrite, so copies from an earlier run have to be removed first.
    if (qEnvironmentVariableIsSet("KL_KEEP")) {
        QFile::copy(target, QStringLiteral("/tmp/copy_target.kldb"));
        QFile::copy(s.database, QStringLiteral("/tmp/copy_source.kldb"));
    }

    // Made with the same language as the target, so that its built-in rows match the target's and
    // cancel out.
    const QString pristine = makeProject(dir.path(), QStringLiteral("ru"), QStringLiteral("Pristine.kldb"));
    // The three dumps take the same tables and the same column list, as their rows are compared as
    // whole strings.
    const auto base = dumpProject(pristine, copiedTables(), kRewritten);
    const auto from = dumpProject(s.database, copiedTables(), kRewritten);
    const auto to = dumpProject(target, copiedTables(), kRewritten);
    // "occu" is matched, not copied: it and what names it are checked apart.
    auto withoutOccu = [](QStringList rows) {
        // The match is on the whole row and is case-sensitive: the template's "OCCU" rows stay in.
        // A new fixture row that contains either word anywhere would drop out of the comparison on
        // both sides.
        rows.removeIf([](const QString& row) { return row.contains(QLatin1String("occu")) || row.contains(QLatin1String("smith")); });
        return rows;
    };
    // The lists are compared in order, so the copied rows must also come out of the dump in the
    // same sequence as the source's rows.
    for (const QString& table : copiedTables())
        EXPECT_EQ(withoutOccu(added(to[table], base[table])), withoutOccu(added(from[table], base[table])))
            << table.toStdString();

    // Coordinates at full precision, 0 as null; a place used four times arrives once.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT LATITUDE FROM PLACE WHERE LONG_NAME = 'Town'")).toDouble(), 55.755826);
    EXPECT_TRUE(scalar(target, QStringLiteral("SELECT LATITUDE FROM PLACE WHERE LONG_NAME = 'Empty'")).isNull());
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE LONG_NAME = 'Town'")).toInt(), 1);
    // The key is looked up in the target, since the numbers below have to name the place there and
    // not its source key.
    const int town = scalar(target, QStringLiteral("SELECT PLACE_ID FROM PLACE WHERE LONG_NAME = 'Town'")).toInt();
    // Numbers naming a place, a date or a book row follow that row.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT VALUE_NUMBER FROM PERS_FACT WHERE VALUE_TEXT = 'Town'")).toInt(), town);
    // Joins through the number instead of comparing keys: a number left at its source key would
    // reach another date or none, and the text would not be 1870.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT D.DATE_STR FROM PERS_FACT F JOIN DATES D ON D.DATE_ID = F.VALUE_NUMBER "
                                            "WHERE F.VALUE_TEXT = '1870'"))
                  .toString(),
              QStringLiteral("1870"));
    // The same rule for values of user-defined event fields: "Port" holds a place key, and the
    // next two queries follow a date key and a cemetery key.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT V.VALUE_NUMBER FROM PERS_EVEN_VALUE V JOIN EVEN_TYPE_FIELD F ON "
                                            "F.EVEN_TYPE_FIELD_ID = V.EVEN_TYPE_FIELD_ID WHERE F.FIELD_NAME = 'Port'"))
                  .toInt(),
              town);
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT D.DATE_STR FROM PERS_EVEN_VALUE V JOIN EVEN_TYPE_FIELD F ON "
                                            "F.EVEN_TYPE_FIELD_ID = V.EVEN_TYPE_FIELD_ID JOIN DATES D ON D.DATE_ID = "
                                            "V.VALUE_NUMBER WHERE F.FIELD_NAME = 'Return'"))
                  .toString(),
              QStringLiteral("1860"));
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT C.CEMETERY_NAME FROM PERS_EVEN_VALUE V JOIN EVEN_TYPE_FIELD F ON "
                                            "F.EVEN_TYPE_FIELD_ID = V.EVEN_TYPE_FIELD_ID JOIN CEMETERY C ON C.CEMETERY_ID = "
                                            "V.VALUE_NUMBER WHERE F.FIELD_NAME = 'Resting place'"))
                  .toString(),
              QStringLiteral("Old Cemetery"));
    // A new fact type gets its own column name, out of the table, in its category.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT 'COL_' || FACT_TYPE_ID = COLUMN_NAME AND SHOW_IN_TBL = 0 FROM FACT_TYPE "
                                            "WHERE FACT_TYPE_CODE = 'XPLC'"))
                  .toInt(),
              1);
    // Only the missing file is listed.
    ASSERT_EQ(r.problems.size(), 1) << copy::problemText(r.problems).toStdString();
    EXPECT_TRUE(hasProblem(r, QStringLiteral("DOC"), sCopyNoFile));
}

// Three files want the name photo.jpg: the user's own, already in the folder, and one from each of
// two source documents. The user's keeps the name, and the copies become "photo(Copy 1).jpg" and
// "photo(Copy 2).jpg". The new name goes into FILE_PATH, while FILE_NAME still reads photo.jpg.
TEST_F(CopyEngine, DocumentFilesGetFreeNamesAndKeepTheirBytes)
{
    const CopySource s = makeCopySource(dir.file(QStringLiteral("src")));
    const QString target = newTarget();
    const QString docs = dir.file(QStringLiteral("Target_files"));
    QDir().mkpath(docs);
    QFile f(QDir(docs).filePath(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the user's own photo");
    // Closing writes out the buffered bytes, so the job finds the complete file when it looks for
    // a free name.
    f.close();
    const JobResult r = run({s.database}, target, docs);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    auto docRow = [&](const QString& name) {
        db::Connection c;
        c.open(target, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
        db::Statement st(c, QStringLiteral("SELECT FILE_NAME, FILE_PATH, FILE_PATH_BACK FROM DOC WHERE DOC_NAME = ?"));
        st.bind(1, name);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this lambda
        // has to return one.
        EXPECT_TRUE(st.step());
        return QVariantList{st.value(0), st.value(1), st.value(2)};
    };
    const QVariantList one = docRow(QStringLiteral("Photo one"));
    const QVariantList two = docRow(QStringLiteral("Photo two"));
    const QVariantList gone = docRow(QStringLiteral("Gone"));
    EXPECT_EQ(one[0].toString(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(one[1].toString(), QDir(docs).filePath(QStringLiteral("photo(Copy 1).jpg")));
    EXPECT_EQ(two[1].toString(), QDir(docs).filePath(QStringLiteral("photo(Copy 2).jpg")));
    EXPECT_EQ(two[0].toString(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(readAll(one[1].toString()), readAll(QDir(s.documents).filePath(QStringLiteral("photo.jpg"))));
    EXPECT_EQ(readAll(two[1].toString()), readAll(dir.file(QStringLiteral("src/other/photo.jpg"))));
    EXPECT_EQ(readAll(one[2].toString()), QByteArray("back side"));
    // A document without a back side keeps a null there, and one whose file is missing keeps its
    // row with a null path.
    EXPECT_TRUE(two[2].isNull());
    EXPECT_TRUE(gone[1].isNull());
    // The file that was there before the job must still hold its own bytes, so no copy was written
    // over it.
    EXPECT_EQ(readAll(QDir(docs).filePath(QStringLiteral("photo.jpg"))), QByteArray("the user's own photo"));
}

// A target project without a documents folder (an empty or relative one) has
// nowhere to keep document files: each is reported, none lands in the
// program's working folder, and the records still arrive.
TEST_F(CopyEngine, TargetWithoutDocumentsFolderCopiesNoFile)
{
    const CopySource s = makeCopySource(dir.file(QStringLiteral("src")));
    const QString work = dir.file(QStringLiteral("work"));
    QDir().mkpath(work);
    const QString before = QDir::currentPath();
    // Moves the process into an empty folder, so that a file written under a relative path would
    // show up there. The working folder is shared by the whole process, hence the change back at
    // the end.
    ASSERT_TRUE(QDir::setCurrent(work));
    // An empty string and a relative path are the two ways to have no usable folder. Resolved
    // against the working folder, "docs" would appear as work/docs.
    for (const QString& docs : {QString(), QStringLiteral("docs")}) {
        SCOPED_TRACE(docs.toStdString());
        const QString target = newTarget(QStringLiteral("Target") + docs);
        const JobResult r = run({s.database}, target, docs);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(hasProblem(r, QStringLiteral("DOC"), sCopyNoDocFolder)) << copy::problemText(r.problems).toStdString();
        // AllEntries covers folders as well as files, so even an empty folder made by the job
        // would be noticed.
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM DOC WHERE FILE_PATH IS NOT NULL")).toInt(), 0);
        // Shows that the zero above comes from null paths and not from documents that never
        // arrived.
        EXPECT_GT(scalar(target, QStringLiteral("SELECT COUNT(*) FROM DOC")).toInt(), 0);
    }
    QDir::setCurrent(before);
}

// Event types 67 and 83 keep their numbers, so events must go on pointing at exactly these keys.
// Roles and fields the user added to them may get new keys, which is why the queries find those by
// name together with the type they belong to.
TEST_F(CopyEngine, SystemTypesKeepTheirKeysAndUserRowsFollow)
{
    const CopySource s = makeCopySource(dir.file(QStringLiteral("src")));
    const QString target = newTarget();
    const JobResult r = run({s.database}, target, dir.file(QStringLiteral("docs")));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Birth (67) and marriage (83) keep their keys.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 67")).toInt(), 1);
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 83")).toInt(), 1);
    // The user role of 67 is a new row of 67, held by its participant.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM M JOIN EVEN_TYPE_MEM R ON "
                                            "R.EVEN_TYPE_MEM_ID = M.EVEN_TYPE_MEM_ID JOIN PERS P ON P.PERS_ID = M.PERS_ID "
                                            "WHERE R.MEM_NAME_MEN = 'Godfather' AND R.EVEN_TYPE_ID = 67 AND P.GIVN = 'Loner'"))
                  .toInt(),
              1);
    // The user field of 67 gets a key of its own; its value follows.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT V.VALUE_TEXT FROM PERS_EVEN_VALUE V JOIN EVEN_TYPE_FIELD F ON "
                                            "F.EVEN_TYPE_FIELD_ID = V.EVEN_TYPE_FIELD_ID WHERE F.FIELD_NAME = 'Midwife' AND "
                                            "F.EVEN_TYPE_ID = 67"))
                  .toString(),
              QStringLiteral("Mrs Brown"));
    // "occu" is the template's OCCU: matched, its list values not written.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM FACT_TYPE WHERE UPPER(FACT_TYPE_CODE) = 'OCCU'")).toInt(), 1);
    // The matched type does not take over the source's list value "smith". The value "one" in the
    // next check does arrive, so list values as such are copied.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM FACT_TYPE_LIST WHERE VALUE_TEXT = 'smith'")).toInt(), 0);
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM FACT_TYPE_LIST WHERE VALUE_TEXT = 'one'")).toInt(), 1);
}

// Runs one job per choice into a target of its own and checks three things: who arrives, what is
// left of the family when some members are not taken, and which family lines come along.
TEST_F(CopyEngine, ChosenPersonsBringOnlyWhatTouchesThem)
{
    const CopySource s = makeCopySource(dir.file(QStringLiteral("src")));
    struct Case {
        const char* name;
        Mode mode;
        // Only the set that fits the mode is filled: line keys for Lines, person keys for Persons.
        // The other stays empty.
        QSet<qint64> lines;
        QSet<qint64> persons;
        // Listed alphabetically, because the query below sorts by given name and the lists are
        // compared in order.
        QStringList expected; // given names copied
    };
    const std::vector<Case> cases{
        {"wife alone", Mode::Persons, {}, {s.id.at("wife")}, {QStringLiteral("Mary")}},
        {"wife and one child", Mode::Persons, {}, {s.id.at("wife"), s.id.at("child")}, {QStringLiteral("Mary"), QStringLiteral("Paul")}},
        {"line A", Mode::Lines, {s.id.at("lineA")}, {}, {QStringLiteral("Anna"), QStringLiteral("John"), QStringLiteral("Paul")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, so "wife alone" is copied into wife_alone.kldb and
        // no case sees rows of another.
        const QString target = newTarget(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        const JobResult r = run({s.database}, target, dir.file(QStringLiteral("docs")), Variant::Copy, c.mode, c.lines, c.persons);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        db::Connection t;
        t.open(target, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
        QStringList names;
        db::Statement st(t, QStringLiteral("SELECT GIVN FROM PERS ORDER BY GIVN"));
        while (st.step())
            names << st.text(0);
        EXPECT_EQ(names, c.expected);
        // One family, its partners null where not taken; children only when taken.
        db::Statement fam(t, QStringLiteral("SELECT (SELECT GIVN FROM PERS WHERE PERS_ID = F.PERS1_ID), "
                                            "(SELECT GIVN FROM PERS WHERE PERS_ID = F.PERS2_ID), F.PERS1_ID, "
                                            "(SELECT COUNT(*) FROM CHILD C WHERE C.FAM_ID = F.FAM_ID) FROM FAM F"));
        ASSERT_TRUE(fam.step());
        // The first partner is the husband, John. He is null in both cases that tick persons and
        // set for line A, which includes him.
        EXPECT_EQ(fam.isNull(2), !c.expected.contains(QStringLiteral("John")));
        // Adds two truth values to get the number of children: 0 for the wife alone, 1 with Paul,
        // and 2 for line A with Paul and Anna.
        EXPECT_EQ(fam.int64(3), c.expected.contains(QStringLiteral("Paul")) + c.expected.contains(QStringLiteral("Anna")));
        // A second row would mean the family had been written twice.
        EXPECT_FALSE(fam.step());
        if (c.mode == Mode::Persons) {
            // The husband's marriage arrives with the wife as second person.
            db::Statement ev(t, QStringLiteral("SELECT PERS_ID, (SELECT GIVN FROM PERS WHERE PERS_ID = E.PERS_ID2) FROM "
                                               "PERS_EVEN E WHERE EVEN_TYPE_ID = 83"));
            ASSERT_TRUE(ev.step());
            // The event is kept although its main person was not taken: his key becomes null and
            // the wife stays in the second place.
            EXPECT_TRUE(ev.isNull(0));
            EXPECT_EQ(ev.text(1), QStringLiteral("Mary"));
            // The family lines of the ticked persons come with them.
            EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM DYNASTY WHERE DYNASTY_NAME = 'Line A'")).toInt(),
                      c.expected.contains(QStringLiteral("Paul")) ? 1 : 0);
        } else {
            // Choosing line A must not pull in the other line, even though the source connects
            // them through the same family.
            EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM DYNASTY WHERE DYNASTY_NAME = 'Line B'")).toInt(), 0);
        }
        // The count stays at one in all cases, so partners and children left out by choice are not
        // reported as problems.
        EXPECT_EQ(r.problems.size(), 1) << copy::problemText(r.problems).toStdString(); // the missing document file
    }
}

// The target already holds a place and a person that the source holds too. The place is matched
// although its case differs, and the source's reference moves to the existing row. The person is
// added again even with the same name.
TEST_F(CopyEngine, MergeMatchesPlacesInAnyCaseButAddsEveryPerson)
{
    const QString target = newTarget();
    {
        // The connection lives in a block of its own, so it is gone before the job opens the same
        // file.
        db::Connection t;
        t.open(target);
        t.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, LONG_NAME) VALUES (1, 6, 'МОСКВА')"));
        t.exec(QStringLiteral("INSERT INTO PERS (SEX, GIVN, DISPLAY_NAME) VALUES ('M', 'Existing', 'Existing')"));
    }
    const QString src = makeProject(dir.path(), QStringLiteral("ru"), QStringLiteral("S.kldb"));
    {
        db::Connection c;
        c.open(src);
        // The key is fixed at 40 so that the person below can name it as birth place. Name, type
        // and parent agree with the target's row apart from case.
        c.exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, LONG_NAME) VALUES (40, 1, 6, 'москва')"));
        // Same name and parent but type 3 instead of 6, so it must not be matched to the existing
        // place.
        c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, LONG_NAME) VALUES (1, 3, 'москва')"));
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, GIVN, DISPLAY_NAME, BIRTH_PLACE_ID) VALUES ('M', 'Existing', 'Existing', 40)"));
        // A participant whose role is gone.
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (67, 1)"));
        // No role has the key 9999. The 1s rely on the event and the person being the first rows
        // of their tables.
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (1, 9999, 1)"));
    }
    const JobResult r = run({src}, target, dir.file(QStringLiteral("docs")), Variant::Merge);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const int moscow = scalar(target, QStringLiteral("SELECT PLACE_ID FROM PLACE WHERE LONG_NAME = 'МОСКВА'")).toInt();
    // Asks for both spellings, so the count does not depend on whether UPPER handles Cyrillic
    // letters: the kept 'МОСКВА' is one, the new 'москва' of type 3 the other.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE UPPER(LONG_NAME) = 'МОСКВА' OR LONG_NAME = 'москва'"))
                  .toInt(),
              2); // the one of another type is new
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PERS WHERE GIVN = 'Existing'")).toInt(), 2);
    // The copied person's place key 40 must have become the target's own key. The person who was
    // there before has no birth place, which leaves one match.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PERS WHERE BIRTH_PLACE_ID = ?"), {{{}, moscow}}).toInt(), 1);
    // A participant without a role cannot be kept, so the row is dropped and the loss is reported.
    EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM")).toInt(), 0);
    EXPECT_TRUE(hasProblem(r, QStringLiteral("PERS_EVEN_MEM"), sCopyNoRole));
}

// A citation flagged with NAME_CITED has to keep the flag in both variants, and an unflagged one
// must not gain it. The source gets one flagged row next to the unflagged "pers page" it already
// has.
TEST_F(CopyEngine, CitationsOfTheMainNameStayTheNamesInCopyAndMerge)
{
    const CopySource s = makeCopySource(dir.file(QStringLiteral("src")));
    {
        db::Connection c;
        c.open(s.database);
        c.exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE, NAME_CITED) VALUES (?, ?, 'name page', 1)"),
               {{{}, s.id.at("husband")}, {{}, s.id.at("source")}});
    }
    for (const Variant variant : {Variant::Copy, Variant::Merge}) {
        const QString target = newTarget(variant == Variant::Copy ? QStringLiteral("Copied") : QStringLiteral("Merged"));
        const JobResult r = run({s.database}, target, dir.file(QStringLiteral("docs")), variant);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        db::Connection t;
        t.open(target, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
        // COALESCE is needed because joining text to a null gives null, which would lose the page
        // as well. An unflagged row therefore reads "pers page|".
        db::Statement st(t, QStringLiteral("SELECT PAGE || '|' || COALESCE(NAME_CITED, '') FROM PERS_SOUR ORDER BY PAGE"));
        QStringList cited;
        while (st.step())
            cited << st.text(0);
        EXPECT_EQ(cited, (QStringList{QStringLiteral("name page|1"), QStringLiteral("pers page|")}));
    }
}

// Checks the test a file must pass before it is used as a project. An empty message means
// accepted, and a refusal has to name the file in the platform's own path style.
TEST_F(CopyEngine, RefusesFilesThatAreNoProject)
{
    struct Case {
        const char* name;
        // The file is built only when its case runs, inside the trace, so a failure while building
        // it is reported under the right name.
        std::function<QString()> make;
    };
    const std::vector<Case> cases{
        {"text file", [&] {
             const QString p = dir.file(QStringLiteral("text.kldb"));
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             // The file object closes when the lambda returns, so the text is on disk before the
             // check reads it.
             f.write("hello, not a database\n");
             return p;
         }},
        {"truncated", [&] {
             const QString full = makeProject(dir.path(), QStringLiteral("ru"), QStringLiteral("full.kldb"));
             const QString p = dir.file(QStringLiteral("trunc.kldb"));
             QFile::copy(full, p);
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             // The first third stays as it was, so reading just the start of the file would not
             // show that the rest is missing.
             f.resize(f.size() / 3);
             return p;
         }},
        {"without PERS", [&] {
             const QString p = makeProject(dir.path(), QStringLiteral("ru"), QStringLiteral("nopers.kldb"));
             db::Connection c;
             c.open(p);
             // Leaves a sound database that lacks the persons table, so being able to open the
             // file is not enough to be accepted.
             c.exec(QStringLiteral("DROP TABLE PERS"));
             return p;
         }},
        {"missing", [&] { return dir.file(QStringLiteral("none.kldb")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.make();
        const QString message = copy::refuseProjectFile(file);
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file))) << message.toStdString();
    }
    // The counterpart to the refusals: a proper project must give no message.
    EXPECT_TRUE(copy::refuseProjectFile(newTarget()).isEmpty());
}

// Fills a project with values the job cannot follow: text in key columns, keys without a row,
// parents that form cycles and document paths that are no ordinary files. The job must still
// succeed in both variants, keep the rows, put null or the root in place of the bad value and
// report it.
TEST_F(CopyEngine, HostileSourceRowsEndQuicklyAsNullsOrUnderTheRoot)
{
    const QString src = makeProject(dir.path(), QStringLiteral("ru"), QStringLiteral("Hostile.kldb"));
    const QString fifo = dir.file(QStringLiteral("pipe"));
    // Opening a pipe for reading normally waits for a writer, and none exists here. The assertion
    // makes sure the pipe is really there, or the case would prove nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(dir.file(QStringLiteral("afolder")));
    {
        db::Connection c;
        c.open(src);
        // The doubled quote stands for one quote inside the name, so the column is called x"; DROP
        // TABLE PERS; --. Put into SQL without doubling that quote again, the name would end early
        // and the rest would be read as statements.
        c.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN \"x\"\"; DROP TABLE PERS; --\" TEXT"));
        // Two different faults in one row: 'abc' is no key at all, while 987654 is a number that
        // no date row has. They are reported under separate reasons below.
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, GIVN, DISPLAY_NAME, DYNASTY_ID, BIRTH_DATE_ID) VALUES ('M', 'Evil', 'Evil', 'abc', 987654)"));
        c.exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, LONG_NAME) VALUES (50, 'abc', 6, 'Bad parent')"));
        // Places 51 and 52 are each other's parent, so a walk up from either never reaches the
        // root. The categories, albums and battles below form the same kind of pair.
        c.exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, LONG_NAME) VALUES (51, 52, 6, 'Cycle A')"));
        c.exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, LONG_NAME) VALUES (52, 51, 6, 'Cycle B')"));
        c.exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (60, 61, 'Cat A'), (61, 60, 'Cat B')"));
        c.exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (70, 71, 'Album A'), (71, 70, 'Album B')"));
        c.exec(QStringLiteral("INSERT INTO BATTLE (BATTLE_ID, PARENT_ID, BATTLE_NAME) VALUES (80, 81, 'Battle A'), (81, 80, 'Battle B')"));
        // The date key has no row, while the place is part of the cycle and does exist, so the bad
        // reference expected for this table comes from the date.
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID) VALUES (67, 1, 123456, 51)"));
        // Reading /dev/zero never reaches an end, a folder has no bytes to copy, and the pipe
        // would wait. Each path exists, so checking for existence alone would let them through.
        c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH) VALUES (1, 'zero', 'zero', '/dev/zero'), "
                              "(1, 'folder', 'afolder', ?), (1, 'pipe', 'pipe', ?)"),
               {{{}, dir.file(QStringLiteral("afolder"))}, {{}, fifo}});
    }
    for (const Variant variant : {Variant::Copy, Variant::Merge}) {
        SCOPED_TRACE(variant == Variant::Copy ? "copy" : "merge");
        const QString target = newTarget(variant == Variant::Copy ? QStringLiteral("HC") : QStringLiteral("HM"));
        const QString docs = dir.file(variant == Variant::Copy ? QStringLiteral("hc_files") : QStringLiteral("hm_files"));
        // Read, the pipe would hold the run for ever: it ends.
        const JobResult r = run({src}, target, docs, variant);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // None of the three may leave a file behind, not even a partial one.
        EXPECT_TRUE(filesOf(docs).isEmpty());
        EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PERS WHERE GIVN = 'Evil' AND DYNASTY_ID IS NULL AND "
                                                "BIRTH_DATE_ID IS NULL"))
                      .toInt(),
                  1);
        // The documents themselves are kept, each with a null path.
        EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM DOC WHERE FILE_PATH IS NULL AND DOC_NAME IN "
                                                "('zero', 'folder', 'pipe')"))
                      .toInt(),
                  3);
        // Every row of a cycle arrives, one of each under the root.
        EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE LONG_NAME IN ('Bad parent', 'Cycle A', "
                                                "'Cycle B') AND PARENT_ID IN (1, (SELECT PLACE_ID FROM PLACE WHERE LONG_NAME "
                                                "= 'Cycle A'))"))
                      .toInt(),
                  3);
        EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM EVEN_CAT WHERE EVEN_CAT_NAME LIKE 'Cat _'")).toInt(), 2);
        EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM ALBUM WHERE ALBUM_NAME LIKE 'Album _'")).toInt(), 2);
        // The root for battles is 0, whereas places hang under row 1.
        EXPECT_EQ(scalar(target, QStringLiteral("SELECT COUNT(*) FROM BATTLE WHERE BATTLE_NAME = 'Battle A' AND PARENT_ID = 0"))
                      .toInt(),
                  1);
        // Cutting a cycle changes the data, so each of the four tables must report it.
        for (const char* table : {"PLACE", "EVEN_CAT", "ALBUM", "BATTLE"})
            EXPECT_TRUE(hasProblem(r, QString::fromLatin1(table), sCopyNoParent)) << table;
        EXPECT_TRUE(hasProblem(r, QStringLiteral("PERS"), sCopyBadValue));
        EXPECT_TRUE(hasProblem(r, QStringLiteral("PERS"), sCopyBadRef));
        EXPECT_TRUE(hasProblem(r, QStringLiteral("PERS_EVEN"), sCopyBadRef));
        EXPECT_TRUE(hasProblem(r, QStringLiteral("DOC"), sCopyNoFile));
    }
}

// Stops a merge partway, once by an exception and once by the cancel flag, and expects the
// database and the documents folder to look as they did before. Both cases use the same target, so
// the second also relies on the first having left it unchanged.
TEST_F(CopyEngine, FailureAndCancelLeaveAnExistingTargetAsItWas)
{
    const CopySource s = makeCopySource(dir.file(QStringLiteral("src")));
    const QString target = newTarget();
    const QString docs = dir.file(QStringLiteral("Target_files"));
    QDir().mkpath(docs);
    // A file the job did not write, which has to survive when the job clears away its own copies.
    QFile own(QDir(docs).filePath(QStringLiteral("mine.txt")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    // Taken before the first run, as the state both cases must return to.
    const QByteArray before = hashDatabase(target);
    // Declared outside the cases because the hook captures it by reference and the job reads it
    // through a pointer.
    std::atomic<bool> cancel{false};
    struct Case {
        const char* name;
        std::function<void(const QString&)> atStep;
    };
    const std::vector<Case> cases{
        {"failure", [](const QString& step) {
             // The hook acts on this step name alone. If the step were renamed, neither case would
             // interrupt the job, and the check that the result is not ok would fail.
             if (step == QLatin1String("persons"))
                 throw Error(QStringLiteral("injected"));
         }},
        {"cancel", [&cancel](const QString& step) {
             if (step == QLatin1String("persons"))
                 cancel = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or a flag set by an earlier one would cancel the next job too.
        cancel = false;
        const JobResult r = run({s.database}, target, docs, Variant::Merge, Mode::AllPersons, {}, {}, c.atStep, &cancel);
        EXPECT_FALSE(r.ok);
        // An error and a cancel both end with ok false, and this flag tells them apart.
        EXPECT_EQ(r.cancelled, QLatin1String(c.name) == QLatin1String("cancel"));
        if (!r.cancelled) {
            // The text of the exception must reach the result unchanged.
            EXPECT_EQ(r.error, QStringLiteral("injected"));
        }
        EXPECT_EQ(hashDatabase(target), before);
        // Lists the whole folder, so a document copied before the stop and left behind would show
        // up next to mine.txt.
        EXPECT_EQ(filesOf(docs), QStringList{QStringLiteral("mine.txt")});
    }
}

} // namespace kl::test
