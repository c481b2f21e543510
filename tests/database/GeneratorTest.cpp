/*
 * Generates one project of 500 persons from the Russian template with a fixed seed, then checks
 * the finished database with SQL. Generation happens once for the whole suite, and each test opens
 * the shared file read-only through its own connection. Many checks count the rows that break a
 * rule and expect 0; the variety checks count rows of a kind and expect more than 0. Two tests
 * also generate a second project in their own folder, one to compare languages and one to show
 * that equal options give equal data.
 */
#include "common/dates/DateArithmetic.h"
#include "database/tools/ProjectGenerator.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Takes the first column of the first row as an int. A query that yields no row is expected to
// count as 0, which the GROUP BY check on PERS_HIST relies on.
int count(db::Connection& db, const QString& sql)
{
    return db.scalar(sql).toInt();
}

class GeneratedProject : public ::testing::Test {
protected:
    // Runs once before the first test, which is why the state it fills is static. The seed and
    // person count are repeated in TheSameSeedGivesTheSameProject and must be changed together
    // with it; the 500 and 50 expected elsewhere follow from the count too.
    static void SetUpTestSuite()
    {
        dir = new test::TempDir;
        path = new QString(dir->file(QStringLiteral("gen.kldb")));
        gen::ProjectGenOptions options;
        options.persons = 500;
        options.seed = 7;
        stats = gen::generateProject(test::templatePath(QStringLiteral("ru")), *path, options);
    }
    // Each test's connection is a member of its fixture object and is destroyed with it, so none
    // is left on the file when the folder object goes.
    static void TearDownTestSuite()
    {
        delete path;
        delete dir;
    }
    // Read-only mode keeps one test from changing the data the others see, so their order does not
    // matter.
    void SetUp() override { db.open(*path, db::Connection::Mode::ReadOnly); }

    static test::TempDir* dir;
    static QString* path;
    static gen::ProjectGenStats stats;
    db::Connection db;
};

test::TempDir* GeneratedProject::dir = nullptr;
QString* GeneratedProject::path = nullptr;
gen::ProjectGenStats GeneratedProject::stats;

// The lower bounds are loose on purpose of the check: they ask that each kind of record occurs,
// not how often. Only the number of persons is exact, both in the table and in the returned stats.
TEST_F(GeneratedProject, HasTheAskedPersonsAndTheVarietyOfAFamilyTree)
{
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS")), 500);
    EXPECT_EQ(stats.persons, 500);
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM FAM WHERE TYPE_ID = 2")), 0) << "civil marriages";
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM FAM WHERE IS_RAZVOD = 1")), 0) << "divorces";
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM FAM WHERE PERS1_ID IS NULL OR PERS2_ID IS NULL")), 0) << "half families";
    // Counts persons who stand in more than one family, first on the PERS1_ID side and then on the
    // PERS2_ID side. GROUP BY 1 groups by the first selected column; nulls are left out, or all
    // half families would form one group and look like a remarriage.
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT PERS1_ID FROM FAM WHERE PERS1_ID IS NOT NULL GROUP BY 1 HAVING COUNT(*) > 1)")) +
                  count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT PERS2_ID FROM FAM WHERE PERS2_ID IS NOT NULL GROUP BY 1 HAVING COUNT(*) > 1)")),
              0) << "remarriages";
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE TYPE_ID = 2")), 0) << "adoptions";
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE TWINS_ID IS NOT NULL")), 0) << "twins";
    for (int type = 1; type <= 3; ++type)
        EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM DATES WHERE TYPE_ID = %1").arg(type)), 0) << "date kind " << type;
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM DATES WHERE STYLE_ID = 1")), 0) << "Julian dates";
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM DATES WHERE TYPE_D1 > 1")), 0) << "qualified dates";
    // A part of a date that is not known is stored as -1, here the day.
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM DATES WHERE TYPE_ID = 1 AND D1 = -1")), 0) << "partial dates";
    EXPECT_GT(count(db, QStringLiteral("SELECT MAX(Y1) - MIN(Y1) FROM DATES")), 250) << "about ten generations";
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM M JOIN EVEN_TYPE_MEM R ON R.EVEN_TYPE_MEM_ID = M.EVEN_TYPE_MEM_ID "
                                       "WHERE R.STATUS = 0 AND R.MEM_COUNT = 1000")), 0) << "witnesses";
    // The two counts are added, so sources on persons alone or on events alone are enough.
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS_SOUR")) + count(db, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_SOUR")), 0);
    // Places directly under place 1 or with parent -1 do not count, so this asks for at least one
    // deeper level.
    EXPECT_GT(count(db, QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE PARENT_ID > 1")), 0) << "a place tree";
    // SQLite answers with the single text "ok" when it finds no damage, and with a list of
    // problems otherwise.
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(GeneratedProject, EveryReferenceResolves)
{
    // Each row is a table, its reference column, and the target as "TABLE.KEY". A new reference
    // column is covered by adding a row here.
    const char* const refs[][3] = {
        {"PERS", "BIRTH_DATE_ID", "DATES.DATE_ID"}, {"PERS", "DEAD_DATE_ID", "DATES.DATE_ID"},
        {"PERS", "BIRTH_PLACE_ID", "PLACE.PLACE_ID"}, {"PERS", "DEAD_PLACE_ID", "PLACE.PLACE_ID"},
        {"FAM", "PERS1_ID", "PERS.PERS_ID"}, {"FAM", "PERS2_ID", "PERS.PERS_ID"},
        {"FAM", "DATE_START_ID", "DATES.DATE_ID"}, {"FAM", "DATE_RAZ_ID", "DATES.DATE_ID"},
        {"FAM", "PLACE_START_ID", "PLACE.PLACE_ID"}, {"FAM", "PLACE_RAZ_ID", "PLACE.PLACE_ID"},
        {"CHILD", "FAM_ID", "FAM.FAM_ID"}, {"CHILD", "PERS_ID", "PERS.PERS_ID"}, {"CHILD", "TWINS_ID", "TWINS.TWINS_ID"},
        {"TWINS", "FAM_ID", "FAM.FAM_ID"},
        {"PERS_EVEN", "EVEN_TYPE_ID", "EVEN_TYPE.EVEN_TYPE_ID"}, {"PERS_EVEN", "PERS_ID", "PERS.PERS_ID"},
        {"PERS_EVEN", "PERS_ID2", "PERS.PERS_ID"}, {"PERS_EVEN", "DATE_ID", "DATES.DATE_ID"},
        {"PERS_EVEN", "PLACE_ID", "PLACE.PLACE_ID"},
        {"PERS_EVEN_MEM", "PERS_EVEN_ID", "PERS_EVEN.PERS_EVEN_ID"}, {"PERS_EVEN_MEM", "EVEN_TYPE_MEM_ID", "EVEN_TYPE_MEM.EVEN_TYPE_MEM_ID"},
        {"PERS_EVEN_MEM", "PERS_ID", "PERS.PERS_ID"},
        {"PERS_EVEN_VALUE", "PERS_EVEN_ID", "PERS_EVEN.PERS_EVEN_ID"},
        {"PERS_EVEN_VALUE", "EVEN_TYPE_FIELD_ID", "EVEN_TYPE_FIELD.EVEN_TYPE_FIELD_ID"},
        {"PLACE", "PLACE_TYPE_ID", "PLACE_TYPE.PLACE_TYPE_ID"}, {"SOUR", "REPO_ID", "REPO.REPO_ID"},
        {"PERS_SOUR", "PERS_ID", "PERS.PERS_ID"}, {"PERS_SOUR", "SOUR_ID", "SOUR.SOUR_ID"},
        {"PERS_EVEN_SOUR", "PERS_EVEN_ID", "PERS_EVEN.PERS_EVEN_ID"}, {"PERS_EVEN_SOUR", "SOUR_ID", "SOUR.SOUR_ID"},
        {"FAM_SOUR", "FAM_ID", "FAM.FAM_ID"}, {"FAM_SOUR", "SOUR_ID", "SOUR.SOUR_ID"},
        {"PERS_HIST", "PERS_ID", "PERS.PERS_ID"}, {"FAM_HIST", "FAM_ID", "FAM.FAM_ID"},
        {"PERS_EVEN_HIST", "PERS_EVEN_ID", "PERS_EVEN.PERS_EVEN_ID"}, {"PLACE_HIST", "PLACE_ID", "PLACE.PLACE_ID"},
        {"SOUR_HIST", "SOUR_ID", "SOUR.SOUR_ID"}, {"REPO_HIST", "REPO_ID", "REPO.REPO_ID"},
    };
    for (const auto& r : refs) {
        const QString target = QString::fromLatin1(r[2]);
        // The row PERS, BIRTH_DATE_ID, DATES.DATE_ID becomes a count of PERS rows whose
        // BIRTH_DATE_ID is set but has no DATES row with that DATE_ID. A null reference is
        // allowed. The four-argument arg() fills all markers in one pass and puts the column in
        // both places of %2.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 X WHERE X.%2 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %3 T WHERE T.%4 = X.%2)")
                                .arg(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), target.section(QLatin1Char('.'), 0, 0),
                                     target.section(QLatin1Char('.'), 1, 1));
        EXPECT_EQ(count(db, sql), 0) << r[0] << "." << r[1];
    }
    // PLACE refers to itself and marks a top place with -1 instead of null, so it can't go through
    // the table above.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PLACE X WHERE PARENT_ID <> -1 AND NOT EXISTS "
                                       "(SELECT 1 FROM PLACE P WHERE P.PLACE_ID = X.PARENT_ID)")), 0);
    // Finds persons with two or more history rows. Persons with none form no group and would slip
    // through, so the next check looks for them.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS_HIST GROUP BY PERS_ID HAVING COUNT(*) <> 1")), 0);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS P WHERE NOT EXISTS (SELECT 1 FROM PERS_HIST H WHERE H.PERS_ID = P.PERS_ID)")), 0);
}

// Each person or family column is compared with its event by a counting subquery. The comparisons
// with IS treat two nulls as equal, so a person without a birth place matches an event without a
// place; with = such a pair would be counted as an error.
TEST_F(GeneratedProject, PersonAndFamilyColumnsEqualTheirEvents)
{
    // One birth event per person, with the person's birth date and place.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS P WHERE (SELECT COUNT(*) FROM PERS_EVEN E WHERE E.EVEN_TYPE_ID = 67 "
                                       "AND E.PERS_ID = P.PERS_ID AND E.DATE_ID IS P.BIRTH_DATE_ID AND E.PLACE_ID IS P.BIRTH_PLACE_ID) <> 1")), 0);
    // Each of the 500 persons already has exactly one matching birth event, so a total of 500
    // leaves no room for a further one with a different date or place.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 67")), 500);
    // The dead have one death event with their death date and place, the living none.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS P WHERE (SELECT COUNT(*) FROM PERS_EVEN E WHERE E.EVEN_TYPE_ID = 69 "
                                       "AND E.PERS_ID = P.PERS_ID AND E.DATE_ID IS P.DEAD_DATE_ID AND E.PLACE_ID IS P.DEAD_PLACE_ID) "
                                       "<> (CASE WHEN P.IS_LIFE = 0 THEN 1 ELSE 0 END)")), 0);
    // Both sides are 0 or 1, so this finds the dead without a death date as well as the living
    // with one.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS WHERE (IS_LIFE = 0) <> (DEAD_DATE_ID IS NOT NULL)")), 0);
    // Marriages: the couple's event has the family's date and place, the man first.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM FAM F WHERE F.PERS1_ID IS NOT NULL AND F.PERS2_ID IS NOT NULL AND "
                                       "(SELECT COUNT(*) FROM PERS_EVEN E WHERE E.EVEN_TYPE_ID = (CASE F.TYPE_ID WHEN 2 THEN 84 ELSE 83 END) "
                                       "AND E.PERS_ID = F.PERS1_ID AND E.PERS_ID2 = F.PERS2_ID AND E.DATE_ID IS F.DATE_START_ID "
                                       "AND E.PLACE_ID IS F.PLACE_START_ID) <> 1")), 0);
    // Here = is used for the date, not IS: a divorced family without a divorce date, or without
    // PERS1_ID, finds no event and is counted as an error.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM FAM F WHERE F.IS_RAZVOD = 1 AND NOT EXISTS (SELECT 1 FROM PERS_EVEN E "
                                       "WHERE E.EVEN_TYPE_ID = 85 AND E.PERS_ID = F.PERS1_ID AND E.DATE_ID = F.DATE_RAZ_ID)")), 0);
    // The inner join drops families with no PERS1_ID, so half families pass; the next check does
    // the same for PERS2_ID.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM FAM F JOIN PERS M ON M.PERS_ID = F.PERS1_ID WHERE M.SEX <> 'M'")), 0);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM FAM F JOIN PERS W ON W.PERS_ID = F.PERS2_ID WHERE W.SEX <> 'F'")), 0);

    // LIFE_TIME as the upgrade computes it from the birth and death dates.
    db::Statement st(db, QStringLiteral("SELECT P.PERS_ID, P.LIFE_TIME, B.D1, B.M1, B.Y1, D.D1, D.M1, D.Y1 FROM PERS P "
                                        "JOIN DATES B ON B.DATE_ID = P.BIRTH_DATE_ID JOIN DATES D ON D.DATE_ID = P.DEAD_DATE_ID "
                                        "WHERE P.IS_LIFE = 0"));
    // Counts the compared persons, as a query without rows would otherwise let the loop pass
    // without checking anything.
    int checked = 0;
    while (st.step()) {
        // Unknown parts are stored as -1, which a plain cast to quint16 would turn into 65535.
        // Anything outside 0 to 31 is therefore passed as 0, and months are treated alike with 12
        // as the limit.
        auto day = [](qint64 v) { return static_cast<quint16>(v >= 0 && v <= 31 ? v : 0); };
        auto month = [](qint64 v) { return static_cast<quint16>(v >= 0 && v <= 12 ? v : 0); };
        quint16 unit = 0;
        // The columns come as day, month, year but are passed as year, month, day, birth first and
        // then death. The call also sets unit, which tells how n is to be scaled.
        const int n = CheckLifeSpan(static_cast<quint16>(st.int64(4)), month(st.int64(3)), day(st.int64(2)),
                                    static_cast<quint16>(st.int64(7)), month(st.int64(6)), day(st.int64(5)), unit);
        // The unit is coded in the decimal places: n = 7 is stored as 0.07 for unit 2, as 0.0007
        // for unit 3 and as 7 otherwise.
        const double expected = unit == 2 ? n / 100.0 : unit == 3 ? n / 10000.0 : n;
        EXPECT_DOUBLE_EQ(st.real(1), expected) << "person " << st.int64(0);
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

// A role and a field each carry the event type they were defined for. The joins compare that type
// with the type of the event using them, which the plain reference checks can't catch: a role of
// another event type would still resolve.
TEST_F(GeneratedProject, EveryRoleBelongsToItsEventsType)
{
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM M JOIN PERS_EVEN E ON E.PERS_EVEN_ID = M.PERS_EVEN_ID "
                                       "JOIN EVEN_TYPE_MEM R ON R.EVEN_TYPE_MEM_ID = M.EVEN_TYPE_MEM_ID WHERE R.EVEN_TYPE_ID <> E.EVEN_TYPE_ID")), 0);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_VALUE V JOIN PERS_EVEN E ON E.PERS_EVEN_ID = V.PERS_EVEN_ID "
                                       "JOIN EVEN_TYPE_FIELD F ON F.EVEN_TYPE_FIELD_ID = V.EVEN_TYPE_FIELD_ID WHERE F.EVEN_TYPE_ID <> E.EVEN_TYPE_ID")), 0);
    // Every event has its owner in the role of status 1 (the man, in a couple's event).
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN E WHERE NOT EXISTS (SELECT 1 FROM PERS_EVEN_MEM M JOIN EVEN_TYPE_MEM R "
                                       "ON R.EVEN_TYPE_MEM_ID = M.EVEN_TYPE_MEM_ID WHERE M.PERS_EVEN_ID = E.PERS_EVEN_ID AND R.STATUS = 1 "
                                       "AND M.PERS_ID = E.PERS_ID)")), 0);
    // Birth events name the child's parents as mother and father.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM CHILD C JOIN FAM F ON F.FAM_ID = C.FAM_ID JOIN PERS_EVEN E "
                                       "ON E.EVEN_TYPE_ID = 67 AND E.PERS_ID = C.PERS_ID WHERE C.TYPE_ID = 1 AND F.PERS2_ID IS NOT NULL "
                                       "AND NOT EXISTS (SELECT 1 FROM PERS_EVEN_MEM M WHERE M.PERS_EVEN_ID = E.PERS_EVEN_ID "
                                       "AND M.EVEN_TYPE_MEM_ID = 2 AND M.PERS_ID = F.PERS2_ID)")), 0);
}

// A Russian project's date texts use the Russian words; an English one the
// English words; every tenth person has a decodable photo.
TEST_F(GeneratedProject, DateWordsFollowTheLanguageAndEveryTenthPersonHasAPhoto)
{
    // Joins the date texts of the chosen rows into one string, so a contains() on it asks whether
    // at least one date has the word. The condition "1" takes in all rows.
    auto texts = [](db::Connection& c, const char* where) {
        return c.scalar(QStringLiteral("SELECT group_concat(DATE_STR, '|') FROM DATES WHERE ") + QString::fromLatin1(where))
            .toString();
    };
    EXPECT_TRUE(texts(db, "TYPE_ID = 2").contains(QString::fromUtf8("Между"))) << texts(db, "TYPE_ID = 2").left(80).toStdString();
    EXPECT_TRUE(texts(db, "TYPE_ID = 3").contains(QString::fromUtf8(" по ")));
    EXPECT_TRUE(texts(db, "STYLE_ID = 1").contains(QString::fromUtf8("ст.ст.")));
    // Searches all date texts, not just one kind. The checks above have shown that the texts are
    // not empty, so finding no English word means something.
    for (const char* english : {"Between", "probably", "about", "From", " JC"})
        EXPECT_FALSE(texts(db, "1").contains(QString::fromLatin1(english))) << english;

    // The suite's project leaves lang at its default and is expected to be Russian; this one sets
    // "en" and uses the English template. The folder is declared before the connection, so the
    // connection is destroyed first.
    test::TempDir other;
    gen::ProjectGenOptions options;
    options.persons = 60;
    options.lang = QStringLiteral("en");
    gen::generateProject(test::templatePath(QStringLiteral("en")), other.file(QStringLiteral("en.kldb")), options);
    db::Connection en;
    en.open(other.file(QStringLiteral("en.kldb")), db::Connection::Mode::ReadOnly);
    EXPECT_FALSE(texts(en, "1").contains(QString::fromUtf8("Между")));

    // Every tenth of 500 persons gives 50, in the table and in the stats.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PERS WHERE IMAGE_FOTO IS NOT NULL")), 50);
    EXPECT_EQ(stats.photos, 50);
    // One photo is decoded as a sample; which one does not matter, so the query has no ORDER BY.
    const QByteArray photo = db.scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE IMAGE_FOTO IS NOT NULL")).toByteArray();
    QImage img;
    EXPECT_TRUE(img.loadFromData(photo));
    EXPECT_EQ(img.size(), QSize(120, 160));
}

TEST_F(GeneratedProject, TheSameSeedGivesTheSameProject)
{
    test::TempDir other;
    gen::ProjectGenOptions options;
    // These must equal the options in SetUpTestSuite, or the two projects would differ for a
    // reason other than the generator.
    options.persons = 500;
    options.seed = 7;
    gen::generateProject(test::templatePath(QStringLiteral("ru")), other.file(QStringLiteral("again.kldb")), options);
    db::Connection again;
    again.open(other.file(QStringLiteral("again.kldb")), db::Connection::Mode::ReadOnly);
    for (const char* table : {"PERS", "FAM", "CHILD", "DATES", "PERS_EVEN", "PERS_EVEN_MEM", "PLACE", "PERS_SOUR"}) {
        // Sorting by the first column brings the rows of both projects into the same order, so
        // they can be compared pair by pair.
        const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QString::fromLatin1(table));
        db::Statement a(db, sql);
        db::Statement b(again, sql);
        int rows = 0;
        bool same = true;
        // Both statements advance in step. If the second project runs out of rows first, the loop
        // ends with same already false.
        while (a.step()) {
            if (!b.step()) {
                same = false;
                break;
            }
            for (int i = 0; i < a.columnCount(); ++i)
                same = same && a.value(i) == b.value(i);
            ++rows;
        }
        // The extra step on b finds rows the first project lacks. It runs only if all rows matched
        // so far, thanks to the short circuit.
        EXPECT_TRUE(same && !b.step()) << table;
        // Two empty tables would compare as equal, so each table must also have rows.
        EXPECT_GT(rows, 0) << table;
    }
}

} // namespace
