/*
 * Runs upgradeProject on project databases made at older schema versions and compares what comes
 * out with a newly made project, a template, or literal rows. Tests follow one path: create a file
 * in a temporary directory, open it, insert rows that exercise one rule, upgrade, then read back
 * through SQL. The first fixture starts from old schemas, the second, which derives from it, from
 * projects of the 181039 and 181040 templates in two languages. Failure tests also check that a
 * broken step rolls back, and repeat runs check that nothing more is written. The last test covers
 * type translation without a database.
 */
#include "OldProject.h"

#include "common/strings/UIStrings.h"
#include "database/persons/DisplayNames.h"
#include "database/schema/JetTypes.h"
#include "database/schema/ProjectUpgrade.h"
#include "database/schema/ProjectUpgradeSteps.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/ProjectFixture.h"
#include "support/SchemaProbe.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Collects a whole result set so that one EXPECT_EQ can compare it with literal rows or with the
// same query on another database. The comparison is by position, so a query that can return
// several rows needs an ORDER BY.
QList<QVariantList> rows(db::Connection& db, const QString& sql, const db::Params& params = {})
{
    QList<QVariantList> out;
    db::Statement st(db, sql);
    // Callers write each parameter as a pair whose first member is left empty; the second members
    // are given in the order of the question marks in the SQL.
    st.bindAll(params);
    while (st.step()) {
        QVariantList r;
        // The column count comes from the statement, so SELECT * works and a table with one column
        // too many or too few makes the comparison fail.
        for (int i = 0; i < st.columnCount(); ++i)
            r << st.value(i);
        out << r;
    }
    return out;
}

// Gives each test its own directory and master database. GoogleTest builds a new fixture object
// per test, so files and the serial counter never carry over from one test to the next.
class ProjectUpgrade : public ::testing::Test {
protected:
    // The master is made in a subdirectory of its own and opened read-only, so an upgrade has to
    // manage without writing to it.
    void SetUp() override { master.open(test::makeMaster(dir.file(QStringLiteral("m"))), db::Connection::Mode::ReadOnly); }

    // Runs the whole upgrade as a caller would. A test passes another templateDir when it needs a
    // template with contents of its own; otherwise the templates beside the test binary are used.
    void upgrade(db::Connection& project, const QString& templateDir = test::binDir())
    {
        ProjectUpgradeOptions options;
        // Only the address is handed over, so the connection has to stay open until upgradeProject
        // returns; as a fixture member it does.
        options.master = &master;
        options.templateDir = templateDir;
        upgradeProject(project, options);
    }

    // An old project, opened.
    void openOld(db::Connection& db, int version, const QString& lang = QStringLiteral("1"))
    {
        // The counter is raised before it is used, so files are named p1, p2 and so on, and a test
        // can open several old projects in a loop without meeting its own earlier file.
        db.open(test::makeOldProject(dir.file(QStringLiteral("p%1").arg(++serial)), version, lang));
    }

    // Declared before master on purpose of order: members are destroyed in reverse, so master goes
    // away before the directory that holds its file.
    test::TempDir dir;
    db::Connection master;
    // Shared with the openers of the derived fixture, which put another letter before the number.
    int serial = 0;
};

// Covers the longest path, from a project at the base version through all later steps. The end
// state is measured against a project made new, so a schema change made in only one of the two
// places fails here.
TEST_F(ProjectUpgrade, WithoutVersionReachesTheCurrentSchemaOfANewProject)
{
    db::Connection old;
    openOld(old, kBaseVersion);
    upgrade(old);
    EXPECT_EQ(readSchemaVersion(old), kProjectVersion);
    // Exactly one row: zero would mean the version was not stored, two that it was inserted beside
    // an existing one.
    EXPECT_EQ(old.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE PARAM_NAME = 'VERSION'")).toInt(), 1);
    db::Connection fresh;
    fresh.open(test::makeProject(dir.file(QStringLiteral("new"))), db::Connection::Mode::ReadOnly);
    EXPECT_EQ(test::schemaSignature(old), test::schemaSignature(fresh));
    EXPECT_EQ(old.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// The sort numbers are chosen so that a repeated numbering step would show. Numbering from zero in
// key order would turn albums 1 and 2 from 7 and 3 into 0 and 1, and the favourite from 9 into 0.
TEST_F(ProjectUpgrade, RunsOnlyTheStepsAfterTheStoredVersion)
{
    db::Connection db;
    openOld(db, 181036);
    db.exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, ALBUM_NAME, SORT_NO) VALUES (1, 'a', 7), (2, 'b', 3);"
                           "INSERT INTO FAV_PERS (FAV_ID, PARENT_ID, FAV_NAME, SORT_NO) VALUES (5, -1, 'f', 9)"));
    upgrade(db);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT ALBUM_ID, SORT_NO FROM ALBUM ORDER BY ALBUM_ID")),
              (QList<QVariantList>{{1, 7.0}, {2, 3.0}}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SORT_NO FROM FAV_PERS")).toDouble(), 9.0);
    EXPECT_TRUE(db.tableExists(QStringLiteral("EVEN_SORT")));
    EXPECT_TRUE(db.tableExists(QStringLiteral("MILI_RANK")));
    EXPECT_EQ(readSchemaVersion(db), kProjectVersion);
}

// The change counter belongs to the connection, so the rows written while the project was being
// made do not count, and any row the upgrade inserts, updates or deletes makes it differ from
// zero.
TEST_F(ProjectUpgrade, CurrentProjectIsNotWritten)
{
    db::Connection db;
    db.open(test::makeProject(dir.file(QStringLiteral("cur"))));
    upgrade(db);
    EXPECT_EQ(db.totalChanges(), 0);
}

// The stored version is already current here, so the index can't come back through a numbered
// step. The upgrade has to look for missing indexes whatever the version says.
TEST_F(ProjectUpgrade, CurrentProjectGetsTheIndexesItLacks)
{
    db::Connection db;
    db.open(test::makeProject(dir.file(QStringLiteral("idx"))));
    // A project made before the program looked values up by number.
    db.exec(QStringLiteral("DROP INDEX IX_PERS_EVEN_VALUE_VALUE_NUMBER"));
    upgrade(db);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                       "name = 'IX_PERS_EVEN_VALUE_VALUE_NUMBER'")).toInt(), 1);
    EXPECT_EQ(readSchemaVersion(db), kProjectVersion);
}

TEST_F(ProjectUpgrade, CurrentProjectGetsTheColumnsItLacksOnce)
{
    db::Connection db;
    db.open(test::makeProject(dir.file(QStringLiteral("col"))));
    // A project of this version made before citations of the main name were
    // marked.
    db.exec(QStringLiteral("ALTER TABLE PERS_SOUR DROP COLUMN NAME_CITED"));
    // The row is written while the column is absent, to show what existing rows receive when it is
    // added.
    db.exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE) VALUES (1, 1, 'p. 1')"));
    upgrade(db);
    // The empty braces stand for an invalid QVariant, which is how NULL is compared here: the old
    // citation is left unmarked, not set to 0.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT PAGE, NAME_CITED FROM PERS_SOUR")), (QList<QVariantList>{{QStringLiteral("p. 1"), {}}}));
    db::Connection fresh;
    fresh.open(test::makeProject(dir.file(QStringLiteral("new"))), db::Connection::Mode::ReadOnly);
    EXPECT_EQ(test::schemaSignature(db), test::schemaSignature(fresh));
    // The next open finds it there and writes nothing.
    const qint64 changes = db.totalChanges();
    upgrade(db);
    EXPECT_EQ(db.totalChanges(), changes);
    EXPECT_EQ(readSchemaVersion(db), kProjectVersion);
}

// The expected numbers are not fractions of a year: whole years stand before the point, months are
// hundredths and days ten-thousandths. Five months give 5/100 = 0.05, fifteen days give 15/10000 =
// 0.0015, and 1990 to 2023 gives 33. A part of a date that is not known is -1; with no birth year
// the result is 0, not NULL.
TEST_F(ProjectUpgrade, LifeTimeOfTheDead)
{
    struct Case {
        int b[3]; // day, month, year of birth
        int d[3]; // of death
        double expected;
    };
    const Case cases[] = {
        {{1, 1, 1900}, {1, 6, 1900}, 0.05},   // five months
        {{1, 3, 1900}, {16, 3, 1900}, 0.0015}, // fifteen days
        {{-1, -1, 1900}, {-1, -1, 1942}, 42},  // years only
        {{-1, -1, -1}, {5, 5, 1942}, 0},       // nothing known of the birth
        {{1, 1, 1990}, {1, 1, 2023}, 33},
    };
    db::Connection db;
    openOld(db, kBaseVersion);
    int id = 1;
    for (const Case& c : cases) {
        // Each case takes two date keys, 2 * id for the birth and 2 * id + 1 for the death. Case 1
        // uses 2 and 3, case 5 uses 10 and 11, so no two cases share a date.
        db.exec(QStringLiteral("INSERT INTO DATES (DATE_ID, D1, M1, Y1) VALUES (?, ?, ?, ?), (?, ?, ?, ?)"),
                {{{}, id * 2}, {{}, c.b[0]}, {{}, c.b[1]}, {{}, c.b[2]}, {{}, id * 2 + 1}, {{}, c.d[0]}, {{}, c.d[1]}, {{}, c.d[2]}});
        db.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, IS_LIFE, BIRTH_DATE_ID, DEAD_DATE_ID) VALUES (?, 0, ?, ?)"),
                {{{}, id}, {{}, id * 2}, {{}, id * 2 + 1}});
        ++id;
    }
    // A living person who points at the two dates of case 1. The dates alone would give 0.05, so
    // the NULL checked below can come only from IS_LIFE being 1.
    db.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, IS_LIFE, BIRTH_DATE_ID, DEAD_DATE_ID) VALUES (100, 1, 2, 3)"));
    upgrade(db);
    // The counter restarts so that it pairs each case with the person inserted for it above.
    id = 1;
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("SELECT LIFE_TIME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toDouble(), c.expected)
            << "case " << id;
        ++id;
    }
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT LIFE_TIME FROM PERS WHERE PERS_ID = 100")).isNull());
    // 42 years stays an exact 42.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT typeof(LIFE_TIME) FROM PERS WHERE PERS_ID = 3")).toString(), QStringLiteral("integer"));
}

// Sort numbers start at 0 and follow the key, not the order of insertion or the parent. Favourites
// go in as 9, 2, 5 and come out as 2, 5, 9 with 0, 1, 2, although 5 lies under 2 and the others at
// the top.
TEST_F(ProjectUpgrade, NumbersFavouritesAndAlbumsAndSetsNameTemplateAction)
{
    db::Connection db;
    openOld(db, kBaseVersion);
    db.exec(QStringLiteral("INSERT INTO FAV_PERS (FAV_ID, PARENT_ID, FAV_NAME) VALUES (9, -1, 'c'), (2, -1, 'a'), (5, 2, 'b');"
                           "INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (4, 0, 'x'), (1, 0, 'y')"));
    upgrade(db);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT FAV_ID, SORT_NO FROM FAV_PERS ORDER BY FAV_ID")),
              (QList<QVariantList>{{2, 0.0}, {5, 1.0}, {9, 2.0}}));
    EXPECT_EQ(rows(db, QStringLiteral("SELECT ALBUM_ID, SORT_NO FROM ALBUM ORDER BY ALBUM_ID")),
              (QList<QVariantList>{{1, 0.0}, {4, 1.0}}));
    // These three templates come with the old project. The first two must receive action 2 and the
    // third -1, so a step that set one value for all of them would fail.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT TEMPL_ID, ACTION_FN FROM TEMPL ORDER BY TEMPL_ID")),
              (QList<QVariantList>{{1, 2}, {2, 2}, {3, -1}}));
}

// Free texts of certain event fields become keys into the reward, rank, illness and cemetery
// books. Values are converted in key order as far as the results show: a later value can find the
// row an earlier one created, as 4 finds that of 3 and 11 that of 10.
TEST_F(ProjectUpgrade, ConvertsFieldTextsIntoBookReferences)
{
    db::Connection db;
    openOld(db, 181037);
    struct Value {
        int type;
        int field;
        const char* text;
    };
    const Value values[] = {
        {13, 34, "Орден Ленина"},       // 1: the template's reward 1
        {13, 34, "  орден ленина "},    // 2: the same row, case and blanks aside
        {39, 83, "Медаль за службу"},   // 3: new reward, a medal
        {39, 83, "МЕДАЛЬ ЗА СЛУЖБУ"},   // 4: finds the row value 3 made
        {13, 34, "   "},                // 5: blank
        {13, 34, " Знак почета "},      // 6: new reward stored with its blanks
        {13, 34, "знак почета"},        // 7: does not match the blanks of 6: another row
        {13, 34, "ОРДЕН Дружбы"},       // 8: new, an order
        {54, 111, "Полковник"},         // 9: the template's rank 12
        {54, 111, "Адмирал"},           // 10: new rank of type 1
        {68, 136, "адмирал"},           // 11: the row 10 made
        {11, 31, "Тиф"},                // 12: new illness
        {58, 212, "Новодевичье кладбище"}, // 13: the template's cemetery 1
    };
    // One counter serves as key of both the event and its value, so the numbers in the table above
    // are also the arguments given to ref below.
    int ev = 1;
    for (const Value& v : values) {
        db.exec(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID) VALUES (?, ?, 1)"), {{{}, ev}, {{}, v.type}});
        db.exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_VAL_ID, PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) "
                               "VALUES (?, ?, ?, ?)"),
                {{{}, ev}, {{}, ev}, {{}, v.field}, {{}, QString::fromUtf8(v.text)}});
        ++ev;
    }
    upgrade(db);
    // Returns the variant itself, not an int, because a blank text must end as NULL and toInt
    // would turn that into 0.
    auto ref = [&](int id) { return db.scalar(QStringLiteral("SELECT VALUE_NUMBER FROM PERS_EVEN_VALUE WHERE PERS_EVEN_VAL_ID = ?"), {{{}, id}}); };
    // A column name can't be bound as a parameter, so it is put into the SQL text; the callers
    // pass literals.
    auto rewardOf = [&](int id, const char* column) {
        return db.scalar(QStringLiteral("SELECT %1 FROM REWARD WHERE REWARD_ID = ?").arg(QString::fromLatin1(column)), {{{}, ref(id)}});
    };
    EXPECT_EQ(ref(1).toInt(), 1);
    // The text has other capitals and outer blanks, yet resolves to the template's row 1. Case has
    // to be folded for Cyrillic too, which SQLite's built-in LOWER does not do by default.
    EXPECT_EQ(ref(2).toInt(), 1);
    EXPECT_EQ(ref(3).toInt(), ref(4).toInt());
    // The kind is taken from the wording of the name: the medal of value 3 gets kind 3, while
    // value 8, which begins with the word for an order in capitals, gets kind 1.
    EXPECT_EQ(rewardOf(3, "KIND_ID").toInt(), 3);
    EXPECT_EQ(rewardOf(3, "REWARD_NAME").toString(), QStringLiteral("Медаль за службу"));
    // A text of blanks creates no book row and gives no reference, and its text is cleared as
    // well.
    EXPECT_TRUE(ref(5).isNull());
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT VALUE_TEXT FROM PERS_EVEN_VALUE WHERE PERS_EVEN_VAL_ID = 5")).isNull());
    EXPECT_EQ(rewardOf(6, "REWARD_NAME").toString(), QStringLiteral(" Знак почета "));
    // The text being looked up is trimmed, but a new row keeps the blanks it was typed with. Value
    // 7 therefore does not equal the stored name of 6 and makes a second row.
    EXPECT_NE(ref(6).toInt(), ref(7).toInt());
    EXPECT_EQ(rewardOf(8, "KIND_ID").toInt(), 1);
    EXPECT_EQ(ref(9).toInt(), 12);
    // Fields 111 and 136 share the rank book, so the same rank in different capitals under two
    // event types leads to one row.
    EXPECT_EQ(ref(10).toInt(), ref(11).toInt());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TYPE_ID FROM MILI_RANK WHERE MILI_RANK_ID = ?"), {{{}, ref(10)}}).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT DESEASE_NAME FROM DESEASE WHERE DESEASE_ID = ?"), {{{}, ref(12)}}).toString(),
              QStringLiteral("Тиф"));
    EXPECT_EQ(ref(13).toInt(), 1);
    // Once a value is a reference the text must be gone from it. The count covers the whole table,
    // so a value that was skipped shows up even if it has no check of its own.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_VALUE WHERE VALUE_TEXT IS NOT NULL")).toInt(), 0);
}

// The renaming depends on the stored text being exactly 1. A leading blank is enough to prevent
// it, which is stricter than the choice of template, where unreadable values count as language 1.
TEST_F(ProjectUpgrade, RenamesPlaceTypesOnlyForLanguageOne)
{
    struct Case {
        QString lang;
        bool renamed;
    };
    const Case cases[] = {{QStringLiteral("1"), true}, {QStringLiteral("2"), false}, {QString(), false}, {QStringLiteral(" 1"), false}};
    for (const Case& c : cases) {
        db::Connection db;
        openOld(db, kBaseVersion, c.lang);
        upgrade(db);
        // The row is found by its English name, because TYPE_NAME is the column the step changes.
        const QString name = db.scalar(QStringLiteral("SELECT TYPE_NAME FROM PLACE_TYPE WHERE TYPE_NAME_EN = 'locality'")).toString();
        // Comparing the two booleans tests both directions: the new name must appear for language
        // 1 and must not appear for the others.
        EXPECT_EQ(name == QStringLiteral("Город/Населенный пункт"), c.renamed) << c.lang.toStdString();
    }
}

// The books must arrive with the template's keys, because references are stored as numbers. Event
// types are different: their keys may already be taken in the project, so the copies get new keys
// and whatever points at them has to be translated.
TEST_F(ProjectUpgrade, BooksTakeTheTemplatesRowsKeysAndPictures)
{
    // A template whose books carry pictures.
    const QString tplDir = dir.file(QStringLiteral("tpl"));
    // The file goes into a directory of its own under the name the upgrade finds for a project of
    // language 1; openOld below uses that language by default.
    const QString tplPath = test::makeProject(tplDir, QStringLiteral("ru"), QStringLiteral("KL_RU.kldb"));
    // Neither picture is valid UTF-8, so the bytes come back unchanged only if they travel as a
    // blob and never pass through a text conversion.
    const QByteArray medal("\xFF\xD8\xFF\xE0 medal", 10);
    const QByteArray strap("\x89PNG strap", 9);
    {
        // The inner block ends the writing connection before the upgrade opens the same file.
        db::Connection tpl;
        tpl.open(tplPath);
        tpl.exec(QStringLiteral("UPDATE REWARD SET FOTO_REWARD = ? WHERE REWARD_ID = 6"), {{{}, medal}});
        tpl.exec(QStringLiteral("UPDATE MILI_RANK SET STRAP_FOTO = ? WHERE MILI_RANK_ID = 3"), {{{}, strap}});
        // Leaving write-ahead logging moves logged pages into the main file and removes the log,
        // so the read-only opens that follow don't depend on files beside it.
        tpl.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    db::Connection db;
    openOld(db, kBaseVersion);
    // Event types with the keys the template gives its own types, so that the
    // project's own ones land elsewhere.
    db.exec(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_TYPE_ID, EVEN_TYPE_NAME) VALUES (140, 'x')"));
    upgrade(db, tplDir);

    db::Connection tpl;
    tpl.open(tplPath, db::Connection::Mode::ReadOnly);
    // Whole rows are compared, keys included. Only DICT_VAL is read by named columns, so any other
    // column it has takes no part in the comparison.
    for (const char* sql : {"SELECT * FROM REWARD ORDER BY 1", "SELECT * FROM COUNTRY ORDER BY 1", "SELECT * FROM BATTLE ORDER BY 1",
                            "SELECT * FROM CEMETERY ORDER BY 1", "SELECT * FROM ORG ORDER BY 1",
                            "SELECT * FROM MILI_RANK ORDER BY 1", "SELECT * FROM CHURCH_RANK ORDER BY 1",
                            "SELECT * FROM DOC_KIND ORDER BY 1", "SELECT * FROM DICTS ORDER BY 1",
                            "SELECT DICT_TYPE, DICT_ID, DICT_VALUE, SORT_NO FROM DICT_VAL ORDER BY 1, 2"})
        EXPECT_EQ(rows(db, QString::fromLatin1(sql)), rows(tpl, QString::fromLatin1(sql))) << sql;
    // The comparison above would also hold if both sides had no picture; these two checks prove
    // that the bytes were really there and were copied.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT FOTO_REWARD FROM REWARD WHERE REWARD_ID = 6")).toByteArray(), medal);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT STRAP_FOTO FROM MILI_RANK WHERE MILI_RANK_ID = 3")).toByteArray(), strap);

    // Punishments: under a new "Punishments" category, in the template's sub-categories.
    const int top = db.scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_CAT WHERE PARENT_ID = 1 AND EVEN_CAT_NAME = ?"),
                              {{{}, GetUIString(sPunishments)}}).toInt();
    ASSERT_GT(top, 0);
    // The template's own types above key 110 are the punishments. Names are compared, not keys,
    // since the keys differ between the two databases; sorting each side by its own key still
    // requires the copies to keep the template's order.
    const auto expected = rows(tpl, QStringLiteral(
        "SELECT T.EVEN_TYPE_NAME, C.EVEN_CAT_NAME FROM EVEN_TYPE T JOIN EVEN_CAT C ON C.EVEN_CAT_ID = T.EVEN_CAT_ID "
        "WHERE T.EVEN_TYPE_ID > 110 ORDER BY T.EVEN_TYPE_ID"));
    // Two empty lists would compare equal, so an empty expectation has to fail first.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT T.EVEN_TYPE_NAME, C.EVEN_CAT_NAME FROM EVEN_TYPE T JOIN EVEN_CAT C ON C.EVEN_CAT_ID = T.EVEN_CAT_ID "
                  "WHERE C.PARENT_ID = ? ORDER BY T.EVEN_TYPE_ID"), {{{}, top}}),
              expected);
    // Every copied punishment type has the template's roles.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EVEN_TYPE T JOIN EVEN_CAT C ON C.EVEN_CAT_ID = T.EVEN_CAT_ID "
                                       "WHERE C.PARENT_ID = ? AND NOT EXISTS (SELECT 1 FROM EVEN_TYPE_MEM M "
                                       "WHERE M.EVEN_TYPE_ID = T.EVEN_TYPE_ID AND M.STATUS = 1)"), {{{}, top}}).toInt(), 0);

    // Tabs: every entry names an existing type; the program's own types sit at the project's keys.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TAB_EVEN_TYPE X WHERE NOT EXISTS "
                                       "(SELECT 1 FROM EVEN_TYPE T WHERE T.EVEN_TYPE_ID = X.EVEN_TYPE_ID)")).toInt(), 0);
    // Key 140 was taken before the upgrade by the type inserted above, so the battle type has to
    // be numbered after it. Its tab entry must carry that new key and still lie on tab 5.
    const int battle = db.scalar(QStringLiteral("SELECT EVEN_TYPE_ID FROM EVEN_TYPE WHERE GED_CODE = 'BATTLE'")).toInt();
    EXPECT_GT(battle, 140);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TAB_ID FROM TAB_EVEN_TYPE WHERE EVEN_TYPE_ID = ?"), {{{}, battle}}).toInt(), 5);
    // The join goes through GED_CODE because the key is not known in advance. A single row is
    // expected, so an entry copied twice fails as well as one at a wrong position.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT X.TAB_ID, X.SORT_NO FROM TAB_EVEN_TYPE X JOIN EVEN_TYPE T "
                                      "ON T.EVEN_TYPE_ID = X.EVEN_TYPE_ID WHERE T.GED_CODE = 'CAPTIVE'")),
              (QList<QVariantList>{{5, 11}}));
    // The template's tabs, with the template's column sets.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT TAB_ID, TAB_NAME, COLUMN_SET FROM TABS ORDER BY TAB_ID")),
              rows(tpl, QStringLiteral("SELECT TAB_ID, TAB_NAME, COLUMN_SET FROM TABS ORDER BY TAB_ID")));
}

// If the value were pasted into SQL, the first case would drop the PERS table, so a person is
// stored beforehand and read back afterwards. None of the four values names a language, and each
// falls back to language 1, as the Russian names show.
TEST_F(ProjectUpgrade, LanguageValueIsReadAsANumberNeverAsSql)
{
    for (const QString& lang : {QStringLiteral("1; DROP TABLE PERS"), QStringLiteral("abc"), QStringLiteral("0"), QString()}) {
        db::Connection db;
        openOld(db, 181037, lang);
        db.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SURN) VALUES (1, 'Иванов')"));
        upgrade(db);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT SURN FROM PERS WHERE PERS_ID = 1")).toString(), QStringLiteral("Иванов"))
            << lang.toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = 39")).toString(),
                  QStringLiteral("Награждение"));
        // Language 1's template was found: the Russian books are there.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM DICTS")).toInt(), 11);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNTRY_NAME FROM COUNTRY WHERE COUNTRY_ID = 1")).toString(), QStringLiteral("Россия"));
    }
}

// The counterpart of the fallback above: a readable 2 leads to the other template, seen in the
// name of country 1 and in event type 39 no longer having its Russian name.
TEST_F(ProjectUpgrade, EnglishProjectTakesTheEnglishTemplate)
{
    db::Connection db;
    openOld(db, 181037, QStringLiteral("2"));
    upgrade(db);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNTRY_NAME FROM COUNTRY WHERE COUNTRY_ID = 1")).toString(), QStringLiteral("Russia"));
    EXPECT_NE(db.scalar(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = 39")).toString(),
              QStringLiteral("Награждение"));
}

// Language 7 has no template in the directory. That must not stop the upgrade: steps that copy
// books are left without a source, while schema changes and the conversion of texts still run.
TEST_F(ProjectUpgrade, WithoutTemplateTheBooksStayEmptyAndTheVersionIsWritten)
{
    db::Connection db;
    openOld(db, 181037, QStringLiteral("7"));
    db.exec(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID) VALUES (1, 13);"
                           "INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) VALUES (1, 34, 'Орден')"));
    upgrade(db);
    EXPECT_EQ(readSchemaVersion(db), kProjectVersion);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM DICTS")).toInt(), 0);
    // The conversion still ran, into an otherwise empty book.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT REWARD_NAME FROM REWARD")).toString(), QStringLiteral("Орден"));
}

TEST_F(ProjectUpgrade, FailedStepIsNamedAndLeavesNothingBehind)
{
    db::Connection db;
    openOld(db, 181031);
    // Step 181032 adds this column itself, so having it already makes the step fail with an error
    // that names the column.
    db.exec(QStringLiteral("ALTER TABLE DRAG_SESSION ADD COLUMN CANVAS_W INTEGER"));
    try {
        upgrade(db);
        // FAIL records a failure and returns from the test function; it is not an exception, so
        // the handler below does not take it for the expected error.
        FAIL() << "the upgrade should fail";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("181032"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("CANVAS_W"))) << e.message().toStdString();
    }
    // The version is written together with the step it belongs to, so after the failure the
    // project still reads as 181031 and the step is attempted again at the next upgrade.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'VERSION'")).toString(),
              QStringLiteral("181031"));
    // CANVAS_H belongs to the failed step and TREE_INFO to the one after it: the first must have
    // been undone and the second never started.
    EXPECT_FALSE(db.columnExists(QStringLiteral("DRAG_SESSION"), QStringLiteral("CANVAS_H")));
    EXPECT_FALSE(db.tableExists(QStringLiteral("TREE_INFO")));
    EXPECT_FALSE(db.inTransaction());
}

// The column added in advance collides with step 181033. Steps are undone one at a time here: the
// failed one leaves nothing, the finished one before it stays, and the caller decides about the
// rest.
TEST_F(ProjectUpgrade, InsideTheCallersTransactionAFailureRollsBackToTheCaller)
{
    db::Connection db;
    openOld(db, 181031);
    db.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN LIFE_TIME NUMERIC"));
    db::Transaction outer(db);
    EXPECT_THROW(upgrade(db), Error);
    // Step 181032 completed inside the caller's transaction; 181033 left nothing.
    EXPECT_TRUE(db.columnExists(QStringLiteral("DRAG_SESSION"), QStringLiteral("CANVAS_H")));
    EXPECT_FALSE(db.tableExists(QStringLiteral("TREE_INFO")));
    // The caller's transaction is still open after the exception, and rolling it back also takes
    // away the step that had succeeded.
    outer.rollback();
    EXPECT_FALSE(db.columnExists(QStringLiteral("DRAG_SESSION"), QStringLiteral("CANVAS_H")));
}

// The rows step 181040 corrects, as a new project of each template holds them.
const char* const kSeedRows[] = {
    "SELECT * FROM ALBUM ORDER BY ALBUM_ID",
    "SELECT * FROM PERS_NAME_TYPE ORDER BY PERS_NAME_TYPE_ID",
    "SELECT * FROM FACT_TYPE ORDER BY FACT_TYPE_ID",
    "SELECT * FROM TABS ORDER BY TAB_ID",
    "SELECT * FROM TEMPL_ITEM ORDER BY TEMPL_ITEM_ID",
    "SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'VERSION'",
};

// Runs each of its tests once per template language. The parameter is the language code used to
// pick a template, which is not the same as the number stored under LANG in the project.
class SeedUpgrade : public ProjectUpgrade, public ::testing::WithParamInterface<const char*> {
protected:
    QString lang() const { return QString::fromLatin1(GetParam()); }
    // A project made with the 181039 template of the language, opened.
    void open181039(db::Connection& db)
    {
        // The letter s keeps these names apart from the p files of openOld, which draw on the same
        // counter.
        db.open(test::makeProject181039(dir.file(QStringLiteral("s%1").arg(++serial)), lang()));
    }
    // The same for the 181040 template, whose name templates place no suffix.
    void open181040(db::Connection& db)
    {
        db.open(test::makeProject181040(dir.file(QStringLiteral("s%1").arg(++serial)), lang()));
    }
    bool russian() const { return lang() == QLatin1String("ru"); }
};

// Starts from two versions because a 181040 project skips the corrections of the first step and
// needs only those of the second. Both must end with the same rows, version row included.
TEST_P(SeedUpgrade, ProjectOfAnOlderTemplateGetsTheRowsOfANewProject)
{
    db::Connection fresh;
    fresh.open(test::templatePath(lang()), db::Connection::Mode::ReadOnly);
    for (const int version : {181039, 181040}) {
        db::Connection db;
        if (version == 181039)
            open181039(db);
        else
            open181040(db);
        // Without this a helper that returned a current project would let the comparison pass with
        // no step run.
        ASSERT_EQ(readSchemaVersion(db), version);
        upgrade(db);
        for (const char* sql : kSeedRows)
            EXPECT_EQ(rows(db, QString::fromLatin1(sql)), rows(fresh, QString::fromLatin1(sql))) << version << ": " << sql;
    }
}

// Fills a 181039 project with user data around the template's rows, then checks that renumbering
// and recoding carry the user's rows along by what they mean, not by their old numbers.
TEST_P(SeedUpgrade, UserRowsAndLinksFollowTheirMeaning)
{
    db::Connection db;
    open181039(db);
    db.exec(QStringLiteral(
        "INSERT INTO PERS (PERS_ID, SURN) VALUES (1, 'Ivanov');"
        // A name of each old kind, each with a citation, and one of the user's own kind 6.
        "INSERT INTO PERS_NAME (PERS_NAME_ID, PERS_ID, TYPE_ID, SURN) VALUES (101, 1, 1, 'birth'), (102, 1, 2, 'married'), "
        "(103, 1, 3, 'religious'), (104, 1, 4, 'pseudonym'), (105, 1, 5, 'other'), (106, 1, 6, 'spiritual');"
        "INSERT INTO PERS_NAME_SOUR (PERS_NAME_ID, SOUR_ID, PAGE) SELECT PERS_NAME_ID, 1, SURN FROM PERS_NAME;"
        "INSERT INTO PERS_NAME_TYPE (PERS_NAME_TYPE_ID, PERS_NAME_TYPE_NAME) VALUES (6, 'Духовное имя');"
        // Height shown as a column of the persons table.
        "UPDATE FACT_TYPE SET SHOW_IN_TBL = 1, COLUMN_NAME = 'COL_10' WHERE FACT_TYPE_ID = 10;"
        "ALTER TABLE PERS ADD COLUMN COL_10 REAL;"
        "UPDATE PERS SET COL_10 = 180 WHERE PERS_ID = 1;"
        "INSERT INTO PERS_FACT (PERS_FACT_ID, PERS_ID, FACT_TYPE_ID, VALUE_NUMBER, VALUE_TEXT) VALUES "
        "(1, 1, 10, 180, NULL), (2, 1, 10, 72.5, ''), (3, 1, 11, 72.5, NULL), (4, 1, 10, 175, 'about 175'), "
        "(5, 1, 11, NULL, NULL);"
        "INSERT INTO PERS_FACT (PERS_FACT_ID, PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (6, 1, 18, '+7 900 000-00-00'), "
        "(7, 1, 21, 'ivanov@example.org');"
        // A renamed tab, a tab of the user's, a document outside any album and one in the user's album.
        "UPDATE TABS SET TAB_NAME = 'Семья и дети' WHERE TAB_ID = 2;"
        "INSERT INTO TABS (TAB_ID, TAB_NAME, SORT_NO, IMAGE_INDEX, COLUMN_SET) VALUES (9, 'Учеба детей', 9, 2, 2);"
        "INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, SORT_NO) VALUES (5, -1, 'Фото', 2);"
        "INSERT INTO DOC (DOC_ID, ALBUM_ID, DOC_NAME) VALUES (1, NULL, 'loose'), (2, 5, 'in album'), (3, 77, 'lost album')"));
    upgrade(db);

    db::Connection fresh;
    fresh.open(test::templatePath(lang()), db::Connection::Mode::ReadOnly);
    // The new project has one album. Here it is looked up by key, since the user's album 5 stands
    // beside it.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM ALBUM WHERE ALBUM_ID = 1")),
              rows(fresh, QStringLiteral("SELECT * FROM ALBUM")));
    // The new order needs keys 1 to 7, so the user's own kind 6 has to make room; it is checked
    // separately below.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM PERS_NAME_TYPE WHERE PERS_NAME_TYPE_ID <= 7 ORDER BY 1")),
              rows(fresh, QStringLiteral("SELECT * FROM PERS_NAME_TYPE ORDER BY 1")));
    // SHOW_IN_TBL and COLUMN_NAME are left out because the user's settings for height differ from
    // the template in both.
    const char* facts = "SELECT FACT_TYPE_ID, FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE, COLUMN_SIZE FROM FACT_TYPE ORDER BY 1";
    EXPECT_EQ(rows(db, QString::fromLatin1(facts)), rows(fresh, QString::fromLatin1(facts)));
    // Tab 2 is missing from the list because the user renamed it, and tab 9 because the template
    // has no such row.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM TABS WHERE TAB_ID IN (1, 3, 4, 5, 6, 7, 8) ORDER BY 1")),
              rows(fresh, QStringLiteral("SELECT * FROM TABS WHERE TAB_ID IN (1, 3, 4, 5, 6, 7, 8) ORDER BY 1")));

    // Each name keeps its kind by meaning, and its citation.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT N.PERS_NAME_ID, N.TYPE_ID, S.PAGE FROM PERS_NAME N "
                                      "JOIN PERS_NAME_SOUR S ON S.PERS_NAME_ID = N.PERS_NAME_ID ORDER BY 1")),
              (QList<QVariantList>{{101, 2, QStringLiteral("birth")}, {102, 5, QStringLiteral("married")},
                                   {103, 7, QStringLiteral("religious")}, {104, 1, QStringLiteral("pseudonym")},
                                   {105, 6, QStringLiteral("other")}, {106, 8, QStringLiteral("spiritual")}}));
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM PERS_NAME_TYPE WHERE PERS_NAME_TYPE_ID > 7")),
              (QList<QVariantList>{{8, QStringLiteral("Духовное имя")}}));

    // Values kept; numbers of height and weight also as text; the column untouched.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT PERS_FACT_ID, FACT_TYPE_ID, VALUE_NUMBER, VALUE_TEXT FROM PERS_FACT ORDER BY 1")),
              (QList<QVariantList>{{1, 10, 180.0, QStringLiteral("180")},
                                   {2, 10, 72.5, QStringLiteral("72.5")},
                                   {3, 11, 72.5, QStringLiteral("72.5")},
                                   {4, 10, 175.0, QStringLiteral("about 175")},
                                   {5, 11, QVariant(), QVariant()},
                                   {6, 18, QVariant(), QStringLiteral("+7 900 000-00-00")},
                                   {7, 21, QVariant(), QStringLiteral("ivanov@example.org")}}));
    // Height values are now kept as text too, but the column in PERS was created as REAL and must
    // keep both its value and its type.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COL_10, typeof(COL_10) FROM PERS")), (QList<QVariantList>{{180.0, QStringLiteral("real")}}));
    EXPECT_EQ(rows(db, QStringLiteral("SELECT SHOW_IN_TBL, COLUMN_NAME FROM FACT_TYPE WHERE FACT_TYPE_ID = 10")),
              (QList<QVariantList>{{1, QStringLiteral("COL_10")}}));

    // The renamed tab and the user's tab keep their sets.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT TAB_ID, TAB_NAME, COLUMN_SET FROM TABS WHERE TAB_ID IN (2, 9) ORDER BY 1")),
              (QList<QVariantList>{{2, QStringLiteral("Семья и дети"), 2}, {9, QStringLiteral("Учеба детей"), 2}}));

    // Document 1 had no album and document 3 named album 77, which does not exist; both go to
    // album 1. Document 2 keeps the user's album.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT DOC_ID, ALBUM_ID FROM DOC ORDER BY 1")),
              (QList<QVariantList>{{1, 1}, {2, 5}, {3, 1}}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ALBUM_NAME FROM ALBUM WHERE ALBUM_ID = 5")).toString(), QStringLiteral("Фото"));
    // Keys inserted explicitly move the key sequence along.
    EXPECT_GE(db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'PERS_NAME_TYPE'")).toInt(), 8);
    // An insert without a key shows that the sequence really moved: the highest key is 8, so the
    // next must be 9.
    db.exec(QStringLiteral("INSERT INTO PERS_NAME_TYPE (PERS_NAME_TYPE_NAME) VALUES ('x')"));
    EXPECT_EQ(db.lastInsertId(), 9);

    // Opening again writes nothing.
    db::Connection again;
    // A second connection to the same file starts its change counter at zero, so the check needs
    // no earlier value to subtract.
    again.open(db.path());
    upgrade(again);
    EXPECT_EQ(again.totalChanges(), 0);
}

// Each change made here blocks one correction, and the checks show that the blocked row stays
// while its untouched neighbours are still corrected. In this way the rules are tested as
// independent of each other.
TEST_P(SeedUpgrade, RowsTheUserChangedStayAsTheyAre)
{
    db::Connection db;
    open181039(db);
    db.exec(QStringLiteral(
        // Kinds that no longer read as the template's: nothing is renumbered.
        "UPDATE PERS_NAME_TYPE SET PERS_NAME_TYPE_NAME = 'aka' WHERE PERS_NAME_TYPE_ID = 4;"
        "INSERT INTO PERS_NAME (PERS_NAME_ID, PERS_ID, TYPE_ID) VALUES (1, 1, 1), (2, 1, 4);"
        // A type of the user's coded HEIGHT beside _HEIG: _HEIG stays a number.
        "INSERT INTO FACT_TYPE (FACT_TYPE_ID, FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE, COLUMN_SIZE) "
        "VALUES (30, 'height', 'Рост (см)', 'TEXT', 20);"
        "INSERT INTO PERS_FACT (PERS_FACT_ID, PERS_ID, FACT_TYPE_ID, VALUE_NUMBER) VALUES (1, 1, 10, 180);"
        // A phone the user renamed keeps its name; an e-mail type of the user's took EMAIL first.
        "UPDATE FACT_TYPE SET FACT_TYPE_NAME = 'Рабочий телефон' WHERE FACT_TYPE_ID = 18;"
        "INSERT INTO FACT_TYPE (FACT_TYPE_ID, FACT_TYPE_CODE, FACT_TYPE_NAME) VALUES (31, 'Email', 'E-mail');"
        // A tab whose set the user changed, and an album 1 of the user's.
        "UPDATE TABS SET COLUMN_SET = 8 WHERE TAB_ID = 3;"
        "INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, SORT_NO) VALUES (1, 0, 'Мой альбом', 4)"));
    // Taken after the user's change and before the upgrade, so it includes the renamed kind 4.
    const auto kindsBefore = rows(db, QStringLiteral("SELECT * FROM PERS_NAME_TYPE ORDER BY 1"));
    upgrade(db);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM PERS_NAME_TYPE ORDER BY 1")), kindsBefore);
    // One altered kind turns the whole renumbering off. Otherwise these two names would have moved
    // from 1 to 2 and from 4 to 1.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT PERS_NAME_ID, TYPE_ID FROM PERS_NAME ORDER BY 1")),
              (QList<QVariantList>{{1, 1}, {2, 4}}));
    // Codes are compared without regard to case. The user's height keeps 10 at its old code and
    // type, and the user's Email makes 21 take EMAIL_1. Weight has no such rival, so 11 becomes
    // TEXT.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_CODE, COLUMN_TYPE FROM FACT_TYPE "
                                      "WHERE FACT_TYPE_ID IN (10, 11, 18, 19, 21, 30, 31) ORDER BY 1")),
              (QList<QVariantList>{{10, QStringLiteral("_HEIG"), QStringLiteral("NUMBER")},
                                   {11, QStringLiteral("WEIGHT"), QStringLiteral("TEXT")},
                                   {18, QStringLiteral("PHON_M"), QStringLiteral("TEXT")},
                                   {19, QStringLiteral("PHON_H"), QStringLiteral("TEXT")},
                                   {21, QStringLiteral("EMAIL_1"), QStringLiteral("TEXT")},
                                   {30, QStringLiteral("height"), QStringLiteral("TEXT")},
                                   {31, QStringLiteral("Email"), QVariant()}}));
    // Type 10 stayed a number, so its fact gets no text copy of 180.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT VALUE_TEXT FROM PERS_FACT WHERE PERS_FACT_ID = 1")).isNull());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT FACT_TYPE_NAME FROM FACT_TYPE WHERE FACT_TYPE_ID = 18")).toString(),
              QStringLiteral("Рабочий телефон"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COLUMN_SET FROM TABS WHERE TAB_ID = 3")).toInt(), 8);
    // One row is expected: album 1 is the user's and is neither overwritten nor joined by a second
    // album.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM ALBUM")),
              (QList<QVariantList>{{1, 0, QStringLiteral("Мой альбом"), QVariant(), QVariant(), 4.0}}));

    // Every rule finds nothing left to do a second time.
    const qint64 before = db.totalChanges();
    {
        // The step is called directly because upgradeProject would pass over it now that the
        // version is current. The test opens the transaction itself, as no caller does it here.
        db::Transaction tr(db);
        upgrade::step181040(db);
        tr.commit();
    }
    EXPECT_EQ(db.totalChanges(), before);
}

// A project may hold the new kinds while its version is still 181039. The step has to recognise
// them by name, because mapping them again would move names of kind 1 to 2 and of kind 4 to 1.
TEST_P(SeedUpgrade, NameKindsAlreadyInTheNewOrderStay)
{
    db::Connection db;
    open181039(db);
    db::Connection fresh;
    fresh.open(test::templatePath(lang()), db::Connection::Mode::ReadOnly);
    const auto kinds = rows(fresh, QStringLiteral("SELECT * FROM PERS_NAME_TYPE ORDER BY 1"));
    // The old kinds are removed first, since the new ones are inserted with explicit keys from the
    // same range.
    db.exec(QStringLiteral("DELETE FROM PERS_NAME_TYPE"));
    for (const QVariantList& kind : kinds)
        db.exec(QStringLiteral("INSERT INTO PERS_NAME_TYPE (PERS_NAME_TYPE_ID, PERS_NAME_TYPE_NAME) VALUES (?, ?)"),
                {{{}, kind[0]}, {{}, kind[1]}});
    db.exec(QStringLiteral("INSERT INTO PERS_NAME (PERS_NAME_ID, PERS_ID, TYPE_ID) VALUES (1, 1, 1), (2, 1, 4)"));
    upgrade(db);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM PERS_NAME_TYPE ORDER BY 1")), kinds);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT PERS_NAME_ID, TYPE_ID FROM PERS_NAME ORDER BY 1")),
              (QList<QVariantList>{{1, 1}, {2, 4}}));
}

// Makes the 181040 step fail in the middle, after it has had the chance to change other tables,
// and checks that all of it is undone.
TEST_P(SeedUpgrade, FailingStepRollsBackWhole)
{
    db::Connection db;
    open181039(db);
    // The trigger raises an error as soon as a name is updated, which the renumbering has to do
    // for the name of kind 1. Being temporary it lives in this connection and does not become part
    // of the project's schema.
    db.exec(QStringLiteral("INSERT INTO PERS_NAME (PERS_NAME_ID, PERS_ID, TYPE_ID) VALUES (1, 1, 1);"
                           "INSERT INTO DOC (DOC_ID, DOC_NAME) VALUES (1, 'loose');"
                           "CREATE TEMP TRIGGER fail_name BEFORE UPDATE ON PERS_NAME BEGIN SELECT RAISE(ABORT, 'names locked'); END"));
    const QStringList tables = {QStringLiteral("ALBUM"), QStringLiteral("PERS_NAME_TYPE"), QStringLiteral("FACT_TYPE"),
                                QStringLiteral("TABS"), QStringLiteral("DOC"), QStringLiteral("PERS_NAME")};
    // Copies the full contents of the tables the step works on. Table names can't be bound, so
    // they are put into the text from the fixed list above.
    auto snapshot = [&] {
        QList<QList<QVariantList>> out;
        for (const QString& t : tables)
            out << rows(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t));
        return out;
    };
    const auto before = snapshot();
    try {
        upgrade(db);
        FAIL() << "the upgrade should fail";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("181040"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("names locked"))) << e.message().toStdString();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'VERSION'")).toString(),
              QStringLiteral("181039"));
    EXPECT_EQ(snapshot(), before);
    // The work table for renumbering must not survive the rollback either.
    EXPECT_FALSE(db.tableExists(QStringLiteral("KL_NAME_KIND_MAP")));
    EXPECT_FALSE(db.inTransaction());
}

// The rows have no patronymic and no married surname in their own columns, yet both must still be
// in the result. The blanks therefore have to be removed from the stored name itself; building it
// anew from the parts would lose words.
TEST_P(SeedUpgrade, NamesBuiltWithTheOldTemplateLoseTheirDoubledBlanks)
{
    db::Connection db;
    open181039(db);
    db.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SURN, GIVN, DISPLAY_NAME) VALUES "
                           "(1, 'Ivanov', 'Pyotr', 'Ivanov  Pyotr  Sergeyevich'), (2, 'Ivanova', 'Maria', 'Ivanova  Maria  (Smirnova)')"));
    upgrade(db);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = 1")).toString(), QStringLiteral("Ivanov Pyotr Sergeyevich"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = 2")).toString(), QStringLiteral("Ivanova Maria (Smirnova)"));
}

// A person stored by the 181040 templates: the name they built, as every writer stores it.
void addPerson(db::Connection& db, int id, const QString& sex, const QString& givn, const QString& surn,
               const QString& marSurn, const QString& nsfx, const QString& fileName = {})
{
    // The parts that no test here needs are passed as empty strings; their positions in the call
    // matter, as all arguments are strings.
    const PersonNameParts parts = personNameParts(surn, givn, QString(), marSurn, QString(), QString(), QString(), nsfx);
    // The name is built from the name templates in this database at the time of the call, so the
    // same person gets a name without a suffix before the upgrade and with one after it. A given
    // fileName is stored unchanged instead.
    db.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, GIVN, SURN, MAR_SURN, NSFX, DISPLAY_NAME) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {{{}, id}, {{}, sex}, {{}, givn}, {{}, surn}, {{}, marSurn}, {{}, nsfx},
             {{}, fileName.isEmpty() ? buildPersonDisplayName(db, sex, parts) : fileName}});
}

QString displayName(db::Connection& db, int id)
{
    return db.scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString();
}

// Names stored by the old templates have to be rebuilt once the templates place a suffix, but a
// name that did not come from them must be left alone. Person 6 has the same parts as person 2 and
// differs only in the stored name.
TEST_P(SeedUpgrade, NamesOfTheOldTemplatesGainTheirSuffix)
{
    db::Connection db;
    open181040(db);
    const QString john = QStringLiteral("John"), carter = QStringLiteral("Carter");
    addPerson(db, 1, QStringLiteral("M"), john, carter, {}, QStringLiteral("Sr."));
    addPerson(db, 2, QStringLiteral("M"), john, carter, {}, QStringLiteral("Jr."));
    addPerson(db, 3, QStringLiteral("F"), QStringLiteral("Mary"), carter, QStringLiteral("Smith"), QStringLiteral("II"));
    addPerson(db, 4, QString(), john, carter, {}, QStringLiteral("III"));
    addPerson(db, 5, QStringLiteral("M"), john, carter, {}, {});
    // A name the file gave in its own words is the file's.
    addPerson(db, 6, QStringLiteral("M"), john, carter, {}, QStringLiteral("Jr."), QStringLiteral("Jack Carter junior"));
    // Proves the starting point: without a suffix, father and son have the same stored name. If
    // they already differed, the checks below would say nothing about the upgrade.
    ASSERT_EQ(displayName(db, 1), displayName(db, 2));
    upgrade(db);
    const bool ru = russian();
    // Order depends on the language of the template. For person 3 the suffix goes before the
    // married surname in brackets, not to the end; person 5 has no suffix and must not gain a
    // trailing blank.
    const struct {
        int id;
        const char* ru;
        const char* en;
    } expected[] = {{1, "Carter John Sr.", "John Carter Sr."},
                    {2, "Carter John Jr.", "John Carter Jr."},
                    {3, "Carter Mary II (Smith)", "Mary Carter II (Smith)"},
                    {4, "Carter John III", "John Carter III"},
                    {5, "Carter John", "John Carter"},
                    {6, "Jack Carter junior", "Jack Carter junior"}};
    for (const auto& e : expected)
        EXPECT_EQ(displayName(db, e.id), QString::fromLatin1(ru ? e.ru : e.en)) << e.id;
    // A person written after the upgrade gets the name a new project gives.
    db::Connection fresh;
    // The same person is added to a new project, so the name comes from that project's own
    // templates and shows whether the upgraded names agree with them.
    fresh.open(test::makeProject(dir.file(QStringLiteral("fresh")), lang()));
    addPerson(fresh, 3, QStringLiteral("F"), QStringLiteral("Mary"), carter, QStringLiteral("Smith"), QStringLiteral("II"));
    EXPECT_EQ(displayName(fresh, 3), displayName(db, 3));
}

// Whether a template is still as delivered is decided for each one separately: the first two were
// edited and stay, the third was not and receives the suffix.
TEST_P(SeedUpgrade, NameTemplatesTheUserChangedKeepTheirItems)
{
    db::Connection db;
    open181040(db);
    db.exec(QStringLiteral(
        // Men: a comma after the surname. Women: the user's own suffix at the end.
        "UPDATE TEMPL_ITEM SET SPFX = ',' WHERE TEMPL_ID = 1 AND ITEM_NAME = 'SURN';"
        "INSERT INTO TEMPL_ITEM (TEMPL_ID, ITEM_NAME, PRFX, SPFX, EMPTY_VALUE, SORT_ID) VALUES (2, 'NSFX', ', ', '', '', 5);"
        // A template of the user's holds the key a new project gives the third template's suffix.
        "INSERT INTO TEMPL (TEMPL_ID, TEMPL_NAME, SEX_M, SEX_F, SEX_N, ACTION_FN) VALUES (4, 'Mine', 0, 0, 0, 0);"
        "INSERT INTO TEMPL_ITEM (TEMPL_ITEM_ID, TEMPL_ID, ITEM_NAME, PRFX, SPFX, EMPTY_VALUE, SORT_ID) "
        "VALUES (13, 4, 'GIVN', '', '', '', 1)"));
    addPerson(db, 1, QStringLiteral("M"), QStringLiteral("John"), QStringLiteral("Carter"), {}, QStringLiteral("Sr."));
    addPerson(db, 2, QStringLiteral("F"), QStringLiteral("Mary"), QStringLiteral("Carter"), {}, QStringLiteral("II"));
    // Covers the two edited templates and the user's own, and leaves out the third, which is meant
    // to change.
    const QString kept = QStringLiteral("SELECT * FROM TEMPL_ITEM WHERE TEMPL_ID IN (1, 2, 4) ORDER BY 1");
    const auto before = rows(db, kept);
    // Read before the upgrade, because the names depend on the edited templates. The man has a
    // suffix that his template does not place, and still his name must not change.
    const QString man = displayName(db, 1), woman = displayName(db, 2);
    upgrade(db);
    EXPECT_EQ(rows(db, kept), before);
    EXPECT_EQ(displayName(db, 1), man);
    EXPECT_EQ(displayName(db, 2), woman);
    // The third template, as the template made it, gets the suffix under a key of its own.
    const auto third = rows(db, QStringLiteral("SELECT TEMPL_ITEM_ID <> 13, ITEM_NAME, SORT_ID FROM TEMPL_ITEM "
                                               "WHERE TEMPL_ID = 3 ORDER BY SORT_ID"));
    // Stops the test if the count is wrong, since last must not be called on an empty list.
    ASSERT_EQ(third.size(), 4);
    EXPECT_EQ(third.last(), (QVariantList{1, QStringLiteral("NSFX"), 4}));

    // Nothing is left to do a second time.
    const qint64 changes = db.totalChanges();
    {
        // As the version is current by now, the step is run directly, inside a transaction of the
        // test's own.
        db::Transaction tr(db);
        upgrade::step181041(db);
        tr.commit();
    }
    EXPECT_EQ(db.totalChanges(), changes);
}

// The stored language decides, not the template the project came from: each value is tried with
// both templates. Only 2 gives the English name; 0 is treated like 1.
TEST_P(SeedUpgrade, AlbumNameFollowsTheProjectLanguage)
{
    for (const QString& value : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")}) {
        db::Connection db;
        open181039(db);
        db.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = ? WHERE PARAM_NAME = 'LANG'"), {{{}, value}});
        upgrade(db);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT ALBUM_NAME FROM ALBUM WHERE ALBUM_ID = 1")).toString(),
                  value == QLatin1String("2") ? QStringLiteral("Documents") : QStringLiteral("Документы"))
            << value.toStdString();
    }
}

// The strings reach the tests through GetParam, so adding a language here runs the whole group for
// it, provided that the helpers can make its projects.
INSTANTIATE_TEST_SUITE_P(Languages, SeedUpgrade, ::testing::Values("ru", "en"));

// Pins down the translation of column types: case does not matter, lengths and precisions are
// dropped, and LOGICAL becomes an integer that can't be NULL and defaults to 0 whether or not a
// default was written.
TEST(JetTypes, MapToTheDeclaredSqliteTypes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"AUTOINCREMENT PRIMARY KEY", "INTEGER PRIMARY KEY AUTOINCREMENT"},
        {"INTEGER", "INTEGER"},
        {"LOGICAL DEFAULT 0", "INTEGER NOT NULL DEFAULT 0"},
        {"logical", "INTEGER NOT NULL DEFAULT 0"},
        {"TEXT(255)", "TEXT"},
        {"MEMO", "TEXT"},
        {"DATETIME", "TEXT"},
        {"SINGLE", "REAL"},
        {"DOUBLE", "REAL"},
        {"DECIMAL(7,4)", "NUMERIC"},
        {"LONGBINARY", "BLOB"},
    };
    for (const auto& [jet, sqlite] : cases)
        EXPECT_EQ(jetTypeToSqlite(QString::fromLatin1(jet)), QString::fromLatin1(sqlite)) << jet;
    // A type without a translation raises an error instead of being passed on, so a mistyped
    // declaration can't slip into a schema. A column name that is more than an identifier is
    // refused in the same way, because it would be placed directly in SQL text.
    EXPECT_THROW(jetTypeToSqlite(QStringLiteral("GUID")), Error);
    EXPECT_THROW(jetColumn(QStringLiteral("A; DROP TABLE PERS"), QStringLiteral("INTEGER")), Error);
}

} // namespace
