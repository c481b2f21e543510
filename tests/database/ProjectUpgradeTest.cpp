#include "OldProject.h"

#include "common/strings/UIStrings.h"
#include "database/schema/JetTypes.h"
#include "database/schema/ProjectUpgrade.h"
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

QList<QVariantList> rows(db::Connection& db, const QString& sql, const db::Params& params = {})
{
    QList<QVariantList> out;
    db::Statement st(db, sql);
    st.bindAll(params);
    while (st.step()) {
        QVariantList r;
        for (int i = 0; i < st.columnCount(); ++i)
            r << st.value(i);
        out << r;
    }
    return out;
}

class ProjectUpgrade : public ::testing::Test {
protected:
    void SetUp() override { master.open(test::makeMaster(dir.file(QStringLiteral("m"))), db::Connection::Mode::ReadOnly); }

    void upgrade(db::Connection& project, const QString& templateDir = test::binDir())
    {
        ProjectUpgradeOptions options;
        options.master = &master;
        options.templateDir = templateDir;
        upgradeProject(project, options);
    }

    // An old project, opened.
    void openOld(db::Connection& db, int version, const QString& lang = QStringLiteral("1"))
    {
        db.open(test::makeOldProject(dir.file(QStringLiteral("p%1").arg(++serial)), version, lang));
    }

    test::TempDir dir;
    db::Connection master;
    int serial = 0;
};

TEST_F(ProjectUpgrade, WithoutVersionReachesTheCurrentSchemaOfANewProject)
{
    db::Connection old;
    openOld(old, kBaseVersion);
    upgrade(old);
    EXPECT_EQ(readSchemaVersion(old), kProjectVersion);
    EXPECT_EQ(old.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE PARAM_NAME = 'VERSION'")).toInt(), 1);
    db::Connection fresh;
    fresh.open(test::makeProject(dir.file(QStringLiteral("new"))), db::Connection::Mode::ReadOnly);
    EXPECT_EQ(test::schemaSignature(old), test::schemaSignature(fresh));
    EXPECT_EQ(old.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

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

TEST_F(ProjectUpgrade, CurrentProjectIsNotWritten)
{
    db::Connection db;
    db.open(test::makeProject(dir.file(QStringLiteral("cur"))));
    upgrade(db);
    EXPECT_EQ(db.totalChanges(), 0);
}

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
        db.exec(QStringLiteral("INSERT INTO DATES (DATE_ID, D1, M1, Y1) VALUES (?, ?, ?, ?), (?, ?, ?, ?)"),
                {{{}, id * 2}, {{}, c.b[0]}, {{}, c.b[1]}, {{}, c.b[2]}, {{}, id * 2 + 1}, {{}, c.d[0]}, {{}, c.d[1]}, {{}, c.d[2]}});
        db.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, IS_LIFE, BIRTH_DATE_ID, DEAD_DATE_ID) VALUES (?, 0, ?, ?)"),
                {{{}, id}, {{}, id * 2}, {{}, id * 2 + 1}});
        ++id;
    }
    db.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, IS_LIFE, BIRTH_DATE_ID, DEAD_DATE_ID) VALUES (100, 1, 2, 3)"));
    upgrade(db);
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
    EXPECT_EQ(rows(db, QStringLiteral("SELECT TEMPL_ID, ACTION_FN FROM TEMPL ORDER BY TEMPL_ID")),
              (QList<QVariantList>{{1, 2}, {2, 2}, {3, -1}}));
}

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
    int ev = 1;
    for (const Value& v : values) {
        db.exec(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID) VALUES (?, ?, 1)"), {{{}, ev}, {{}, v.type}});
        db.exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_VAL_ID, PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) "
                               "VALUES (?, ?, ?, ?)"),
                {{{}, ev}, {{}, ev}, {{}, v.field}, {{}, QString::fromUtf8(v.text)}});
        ++ev;
    }
    upgrade(db);
    auto ref = [&](int id) { return db.scalar(QStringLiteral("SELECT VALUE_NUMBER FROM PERS_EVEN_VALUE WHERE PERS_EVEN_VAL_ID = ?"), {{{}, id}}); };
    auto rewardOf = [&](int id, const char* column) {
        return db.scalar(QStringLiteral("SELECT %1 FROM REWARD WHERE REWARD_ID = ?").arg(QString::fromLatin1(column)), {{{}, ref(id)}});
    };
    EXPECT_EQ(ref(1).toInt(), 1);
    EXPECT_EQ(ref(2).toInt(), 1);
    EXPECT_EQ(ref(3).toInt(), ref(4).toInt());
    EXPECT_EQ(rewardOf(3, "KIND_ID").toInt(), 3);
    EXPECT_EQ(rewardOf(3, "REWARD_NAME").toString(), QStringLiteral("Медаль за службу"));
    EXPECT_TRUE(ref(5).isNull());
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT VALUE_TEXT FROM PERS_EVEN_VALUE WHERE PERS_EVEN_VAL_ID = 5")).isNull());
    EXPECT_EQ(rewardOf(6, "REWARD_NAME").toString(), QStringLiteral(" Знак почета "));
    EXPECT_NE(ref(6).toInt(), ref(7).toInt());
    EXPECT_EQ(rewardOf(8, "KIND_ID").toInt(), 1);
    EXPECT_EQ(ref(9).toInt(), 12);
    EXPECT_EQ(ref(10).toInt(), ref(11).toInt());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TYPE_ID FROM MILI_RANK WHERE MILI_RANK_ID = ?"), {{{}, ref(10)}}).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT DESEASE_NAME FROM DESEASE WHERE DESEASE_ID = ?"), {{{}, ref(12)}}).toString(),
              QStringLiteral("Тиф"));
    EXPECT_EQ(ref(13).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_VALUE WHERE VALUE_TEXT IS NOT NULL")).toInt(), 0);
}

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
        const QString name = db.scalar(QStringLiteral("SELECT TYPE_NAME FROM PLACE_TYPE WHERE TYPE_NAME_EN = 'locality'")).toString();
        EXPECT_EQ(name == QStringLiteral("Город/Населенный пункт"), c.renamed) << c.lang.toStdString();
    }
}

TEST_F(ProjectUpgrade, BooksTakeTheTemplatesRowsKeysAndPictures)
{
    // A template whose books carry pictures.
    const QString tplDir = dir.file(QStringLiteral("tpl"));
    const QString tplPath = test::makeProject(tplDir, QStringLiteral("ru"), QStringLiteral("KL_RU.kldb"));
    const QByteArray medal("\xFF\xD8\xFF\xE0 medal", 10);
    const QByteArray strap("\x89PNG strap", 9);
    {
        db::Connection tpl;
        tpl.open(tplPath);
        tpl.exec(QStringLiteral("UPDATE REWARD SET FOTO_REWARD = ? WHERE REWARD_ID = 6"), {{{}, medal}});
        tpl.exec(QStringLiteral("UPDATE MILI_RANK SET STRAP_FOTO = ? WHERE MILI_RANK_ID = 3"), {{{}, strap}});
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
    for (const char* sql : {"SELECT * FROM REWARD ORDER BY 1", "SELECT * FROM COUNTRY ORDER BY 1", "SELECT * FROM BATTLE ORDER BY 1",
                            "SELECT * FROM CEMETERY ORDER BY 1", "SELECT * FROM ORG ORDER BY 1",
                            "SELECT * FROM MILI_RANK ORDER BY 1", "SELECT * FROM CHURCH_RANK ORDER BY 1",
                            "SELECT * FROM DOC_KIND ORDER BY 1", "SELECT * FROM DICTS ORDER BY 1",
                            "SELECT DICT_TYPE, DICT_ID, DICT_VALUE, SORT_NO FROM DICT_VAL ORDER BY 1, 2"})
        EXPECT_EQ(rows(db, QString::fromLatin1(sql)), rows(tpl, QString::fromLatin1(sql))) << sql;
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT FOTO_REWARD FROM REWARD WHERE REWARD_ID = 6")).toByteArray(), medal);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT STRAP_FOTO FROM MILI_RANK WHERE MILI_RANK_ID = 3")).toByteArray(), strap);

    // Punishments: under a new "Punishments" category, in the template's sub-categories.
    const int top = db.scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_CAT WHERE PARENT_ID = 1 AND EVEN_CAT_NAME = ?"),
                              {{{}, GetUIString(sPunishments)}}).toInt();
    ASSERT_GT(top, 0);
    const auto expected = rows(tpl, QStringLiteral(
        "SELECT T.EVEN_TYPE_NAME, C.EVEN_CAT_NAME FROM EVEN_TYPE T JOIN EVEN_CAT C ON C.EVEN_CAT_ID = T.EVEN_CAT_ID "
        "WHERE T.EVEN_TYPE_ID > 110 ORDER BY T.EVEN_TYPE_ID"));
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
    const int battle = db.scalar(QStringLiteral("SELECT EVEN_TYPE_ID FROM EVEN_TYPE WHERE GED_CODE = 'BATTLE'")).toInt();
    EXPECT_GT(battle, 140);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TAB_ID FROM TAB_EVEN_TYPE WHERE EVEN_TYPE_ID = ?"), {{{}, battle}}).toInt(), 5);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT X.TAB_ID, X.SORT_NO FROM TAB_EVEN_TYPE X JOIN EVEN_TYPE T "
                                      "ON T.EVEN_TYPE_ID = X.EVEN_TYPE_ID WHERE T.GED_CODE = 'CAPTIVE'")),
              (QList<QVariantList>{{5, 11}}));
    EXPECT_EQ(rows(db, QStringLiteral("SELECT TAB_ID, COLUMN_SET FROM TABS WHERE TAB_ID <> COLUMN_SET")), QList<QVariantList>{});
}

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

TEST_F(ProjectUpgrade, EnglishProjectTakesTheEnglishTemplate)
{
    db::Connection db;
    openOld(db, 181037, QStringLiteral("2"));
    upgrade(db);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNTRY_NAME FROM COUNTRY WHERE COUNTRY_ID = 1")).toString(), QStringLiteral("Russia"));
    EXPECT_NE(db.scalar(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = 39")).toString(),
              QStringLiteral("Награждение"));
}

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
    db.exec(QStringLiteral("ALTER TABLE DRAG_SESSION ADD COLUMN CANVAS_W INTEGER"));
    try {
        upgrade(db);
        FAIL() << "the upgrade should fail";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("181032"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("CANVAS_W"))) << e.message().toStdString();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'VERSION'")).toString(),
              QStringLiteral("181031"));
    EXPECT_FALSE(db.columnExists(QStringLiteral("DRAG_SESSION"), QStringLiteral("CANVAS_H")));
    EXPECT_FALSE(db.tableExists(QStringLiteral("TREE_INFO")));
    EXPECT_FALSE(db.inTransaction());
}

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
    outer.rollback();
    EXPECT_FALSE(db.columnExists(QStringLiteral("DRAG_SESSION"), QStringLiteral("CANVAS_H")));
}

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
    EXPECT_THROW(jetTypeToSqlite(QStringLiteral("GUID")), Error);
    EXPECT_THROW(jetColumn(QStringLiteral("A; DROP TABLE PERS"), QStringLiteral("INTEGER")), Error);
}

} // namespace
