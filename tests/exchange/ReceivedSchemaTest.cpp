// A received project whose own schema makes every later write cost seconds
// and gigabytes (constraints, defaults, indexes, triggers, views, generated
// columns of its making): after its import the project has the program's
// schema and nothing else, its rows are all there, and edits work under the
// normal limits of an open project.
#include "ImportFixture.h"

#include "database/schema/ProjectUpgrade.h"
#include "database/setup/PersonColumns.h"
#include "exchange/import/ProjectImport.h"
#include "platform/zip/ZipArchive.h"
#include "support/ProjectFixture.h"

#include <sqlite3.h>

#include <functional>

namespace kl::test {

namespace {

// A large text a stranger's expression asks for at each row it touches
// (below the limit of a received file, so that the file passes its check).
const char* const kHuge = "printf('%.*c', 30000000, 'x')";

// Runs SQL on a file without the program's connection (no defensive mode,
// as a stranger's tool writes it); `writable` allows editing the schema text.
void raw(const QString& file, const QString& sql, bool writable = false)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    if (writable)
        sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql.toStdString();
    sqlite3_free(error);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Replaces `from` by `to` in the schema text of the object `name`.
void rewrite(const QString& file, const char* name, const QString& from, const QString& to)
{
    raw(file,
        QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '%1', '%2') WHERE name = '%3'")
            .arg(QString(from).replace(QLatin1Char('\''), QStringLiteral("''")),
                 QString(to).replace(QLatin1Char('\''), QStringLiteral("''")), QString::fromLatin1(name)),
        true);
}

// The schema's objects, less the record of the files a registered project
// owns, which the program makes at every registration.
QStringList schemaOf(const QString& file)
{
    db::Connection c;
    c.open(file);
    QStringList out;
    db::Statement st(c, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE tbl_name <> 'OWN_FILE'"));
    while (st.step())
        out << QStringLiteral("%1|%2|%3|%4").arg(st.text(0), st.text(1), st.text(2), st.text(3));
    out.sort();
    return out;
}

// Every row of every table the program knows, by its columns, in key order.
QStringList rowsOf(const QString& file, const QString& reference)
{
    db::Connection ref;
    ref.open(reference);
    db::Connection c;
    c.open(file);
    QStringList out;
    for (const QString& table : ref.tables()) {
        if (table.startsWith(QLatin1String("sqlite_")))
            continue;
        QStringList cols;
        for (const QString& col : ref.columns(table))
            cols << db::quoteIdent(col);
        db::Statement st(c, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(QLatin1Char(',')), table));
        while (st.step()) {
            QStringList values;
            for (int i = 0; i < st.columnCount(); ++i)
                values << (st.isNull(i) ? QStringLiteral("<null>") : st.text(i));
            out << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return out;
}

class ReceivedSchema : public ImportFixture {
public:
    // A project of ours with persons and a document; the key of its last
    // person, deleted, goes to `lastKey`.
    QString makeSource(const QString& folder, int* lastKey = nullptr)
    {
        QDir().mkpath(folder);
        const QString file = makeProject(folder, QStringLiteral("en"), QStringLiteral("Fam.kldb"));
        db::Connection c;
        c.open(file);
        c.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('NAME', 'Family')"));
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, NOTES) VALUES ('M', 'A', 'Berg', 'n1'), "
                              "('F', 'B', 'Berg', NULL), ('M', 'C', 'Dahl', 'n3')"));
        c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH) VALUES (1, 'a.jpg', '')"));
        if (lastKey)
            *lastKey = c.scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE DISPLAY_NAME = 'C'")).toInt();
        c.exec(QStringLiteral("DELETE FROM PERS WHERE DISPLAY_NAME = 'C'")); // its key is never given again
        return file;
    }
};

} // namespace

TEST_F(ReceivedSchema, NothingOfAStrangersSchemaSurvivesItsImport)
{
    const QString reference = makeProject(dir->file(QStringLiteral("ref")), QStringLiteral("en"), QStringLiteral("Ref.kldb"));
    const QString huge = QString::fromLatin1(kHuge);
    struct Case {
        const char* what;
        std::function<void(const QString& file)> spoil;
    };
    const Case cases[] = {
        {"a CHECK making a huge text",
         [&](const QString& f) { rewrite(f, "PERS", QStringLiteral("LIFE_TIME_TYPE INTEGER\n)"),
                                         QStringLiteral("LIFE_TIME_TYPE INTEGER, CHECK (length(%1) > 0)\n)").arg(huge)); }},
        {"a DEFAULT making a huge text",
         [&](const QString& f) {
             rewrite(f, "PERS", QStringLiteral("  NOTES TEXT,"),
                     QStringLiteral("  NOTES TEXT DEFAULT (printf('%.*c', 100000000, 'x')),"));
         }},
        {"an index on a huge expression",
         [&](const QString& f) {
             raw(f, QStringLiteral("CREATE INDEX IX_HOSTILE ON PERS (length(printf('%.*c', 10, DISPLAY_NAME)))"));
             rewrite(f, "IX_HOSTILE", QStringLiteral("printf('%.*c', 10,"), QStringLiteral("printf('%.*c', 30000000,"));
         }},
        {"an index of ours redefined",
         [&](const QString& f) { rewrite(f, "IX_DOC_ALBUM_ID", QStringLiteral("(ALBUM_ID)"), QStringLiteral("(length(%1))").arg(huge)); }},
        {"a trigger",
         [&](const QString& f) {
             raw(f, QStringLiteral("CREATE TRIGGER TR_HOSTILE AFTER UPDATE ON PERS BEGIN "
                                   "UPDATE CONFIG SET PARAM_VALUE = %1; END").arg(huge));
         }},
        {"a view",
         [&](const QString& f) { raw(f, QStringLiteral("CREATE VIEW V_HOSTILE AS SELECT %1 AS X FROM PERS").arg(huge)); }},
        {"a generated column",
         [&](const QString& f) {
             raw(f, QStringLiteral("ALTER TABLE PERS ADD COLUMN G_HOSTILE TEXT GENERATED ALWAYS AS (printf('%.*c', 10, 'x')) VIRTUAL"));
             rewrite(f, "PERS", QStringLiteral("printf('%.*c', 10,"), QStringLiteral("printf('%.*c', 30000000,"));
         }},
        {"a collation and a table of its own",
         [&](const QString& f) {
             rewrite(f, "PERS", QStringLiteral("  SURN TEXT,"), QStringLiteral("  SURN TEXT COLLATE RTRIM,"));
             raw(f, QStringLiteral("CREATE TABLE STRANGER (X TEXT DEFAULT (%1)); ANALYZE").arg(huge));
         }},
    };
    int n = 0;
    for (const bool archive : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (archive ? ", in an archive" : ""));
            const QString folder = dir->file(QStringLiteral("case%1").arg(++n));
            int lastKey = 0;
            const QString file = makeSource(folder, &lastKey);
            const QStringList rows = rowsOf(file, reference);
            c.spoil(file);
            gedcom::ProjectImportResult r;
            QString imported = file;
            if (archive) {
                const QString zip = folder + QStringLiteral("/Fam.zip");
                zip::createZip(zip, {{QStringLiteral("Fam.kldb"), file}});
                r = gedcom::importProjectArchive(master, zip, folder + QStringLiteral("/restored"));
                imported = folder + QStringLiteral("/restored/Fam.kldb");
            } else {
                r = gedcom::importOtherProject(master, file, folder + QStringLiteral("/Fam_files"));
            }
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            // The program's own schema, object for object, and nothing with the stranger's expression.
            EXPECT_EQ(schemaOf(imported), schemaOf(reference));
            db::Connection project;
            project.open(imported);
            EXPECT_EQ(project.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%printf%' "
                                                    "OR name LIKE '%HOSTILE%' OR name LIKE 'sqlite_stat%'"))
                          .toInt(),
                      0);
            project.close();
            // Every row, and the next key after the deleted person's.
            const QStringList after = rowsOf(imported, reference);
            QStringList lost, added;
            for (const QString& row : rows)
                if (!after.contains(row))
                    lost << row;
            for (const QString& row : after)
                if (!rows.contains(row))
                    added << row;
            EXPECT_TRUE(lost.isEmpty() && added.isEmpty()) << "lost:\n" << lost.join(QLatin1Char('\n')).toStdString()
                                                           << "\nadded:\n" << added.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(after, rows);
            // Edits under the normal limits of an open project.
            project.open(imported);
            project.exec(QStringLiteral("UPDATE PERS SET NOTES = 'edited', SURN = 'Berg ' WHERE DISPLAY_NAME = 'A'"));
            project.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME) VALUES ('F', 'New')"));
            EXPECT_EQ(project.scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE DISPLAY_NAME = 'New'")).toInt(), lastKey + 1);
            EXPECT_TRUE(project.scalar(QStringLiteral("SELECT NOTES FROM PERS WHERE DISPLAY_NAME = 'New'")).isNull());
            EXPECT_EQ(project.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE SURN = 'Berg'")).toInt(), 1);
            project.close();
            EXPECT_LT(QFileInfo(imported).size(), 16 << 20);
            EXPECT_TRUE(QDir(QFileInfo(imported).path()).entryList({QStringLiteral(".*rebuild*")}, QDir::Files | QDir::Hidden).isEmpty());
        }
    }
}

// The person columns of its fact types are made again as the program makes
// them, with their values; a column of no fact type goes.
TEST_F(ReceivedSchema, FactColumnsAreMadeAgainForTheFactTypesItHolds)
{
    const QString folder = dir->file(QStringLiteral("facts"));
    const QString file = makeSource(folder);
    int type = 0;
    {
        db::Connection c;
        c.open(file);
        c.exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, SHOW_IN_TBL, COLUMN_TYPE, COLUMN_SIZE, "
                              "ACTIVE, SHOW_IN_STAT, FACT_TYPE_CAT_ID, SORT_NO) VALUES ('_X', 'X', 1, 'INTEGER', 0, 1, 0, 1, 30)"));
        type = static_cast<int>(c.lastInsertId());
    }
    raw(file, QStringLiteral("ALTER TABLE PERS ADD COLUMN COL_%1 INTEGER; ALTER TABLE PERS ADD COLUMN COL_99999 TEXT; "
                             "UPDATE PERS SET COL_%1 = 7, COL_99999 = 'x' WHERE DISPLAY_NAME = 'A'")
                  .arg(type));
    rewrite(file, "PERS", QStringLiteral("COL_%1 INTEGER").arg(type),
            QStringLiteral("COL_%1 INTEGER DEFAULT (%2)").arg(type).arg(QString::fromLatin1(kHuge)));
    const gedcom::ProjectImportResult r = gedcom::importOtherProject(master, file, folder + QStringLiteral("/Fam_files"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    db::Connection c;
    c.open(file);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COL_%1 FROM PERS WHERE DISPLAY_NAME = 'A'").arg(type)).toInt(), 7);
    EXPECT_FALSE(c.columnExists(QStringLiteral("PERS"), QStringLiteral("COL_99999")));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%printf%'")).toInt(), 0);
    // As the program makes such a column.
    const QString reference = makeProject(dir->file(QStringLiteral("ref")), QStringLiteral("en"), QStringLiteral("Ref.kldb"));
    db::Connection ref;
    ref.open(reference);
    ASSERT_TRUE(addPersonColumn(ref, type, QStringLiteral("INTEGER")));
    ref.close();
    c.close();
    EXPECT_EQ(schemaOf(file), schemaOf(reference));
}

TEST_F(ReceivedSchema, CitationsOfTheMainNameKeepTheirMark)
{
    // A file of this program that marks them, and one of an earlier build of
    // this version that has no such column yet.
    for (const bool marked : {true, false}) {
        const QString folder = dir->file(marked ? QStringLiteral("marked") : QStringLiteral("unmarked"));
        const QString file = makeSource(folder);
        {
            db::Connection c;
            c.open(file);
            c.exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('Census')"));
            c.exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE, NAME_CITED) SELECT PERS_ID, 1, 'name', 1 FROM "
                                  "PERS WHERE DISPLAY_NAME = 'A'"));
            c.exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE) SELECT PERS_ID, 1, 'own' FROM PERS WHERE "
                                  "DISPLAY_NAME = 'A'"));
        }
        if (!marked)
            raw(file, QStringLiteral("ALTER TABLE PERS_SOUR DROP COLUMN NAME_CITED"));
        const gedcom::ProjectImportResult r = gedcom::importOtherProject(master, file, folder + QStringLiteral("/Fam_files"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        db::Connection c;
        c.open(file);
        upgradeProject(c, {});
        db::Statement st(c, QStringLiteral("SELECT PAGE || '|' || COALESCE(NAME_CITED, '') FROM PERS_SOUR ORDER BY PERS_SOUR_ID"));
        QStringList cited;
        while (st.step())
            cited << st.text(0);
        EXPECT_EQ(cited, (QStringList{marked ? QStringLiteral("name|1") : QStringLiteral("name|"), QStringLiteral("own|")}))
            << marked;
    }
}

} // namespace kl::test
