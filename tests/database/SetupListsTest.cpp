// The settings dialog's lists: person columns, display names and reminders.
#include "database/setup/PersonColumns.h"
#include "database/setup/SetupLists.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// A new project in its own temporary folder, open for the life of the object. Each test makes its
// own, so rows and columns it adds do not reach the next test.
struct Project {
    test::TempDir dir;
    // Declared after dir, so C++ destroys the connection before the folder object that holds its
    // file.
    db::Connection c;
    Project() { c.open(test::makeProject(dir.path())); }
    QVariant scalar(const QString& sql, const db::Params& p = {}) { return c.scalar(sql, p); }
};

TEST(PersonColumns, KindsMapToTheirColumnTypes)
{
    // The size 40 shows up only in the types of TEXT, URL and LIST; the other kinds ignore it.
    // PLACE and DATE are stored as whole numbers.
    const std::pair<const char*, const char*> cases[] = {
        {"TEXT", "TEXT(40)"}, {"URL", "TEXT(40)"},  {"LIST", "TEXT(40)"},    {"INTEGER", "INTEGER"}, {"PLACE", "INTEGER"},
        {"DATE", "INTEGER"},  {"NUMBER", "DECIMAL"}, {"BOOL", "LOGICAL"},    {"MEMO", "MEMO"}};
    for (const auto& [kind, type] : cases)
        EXPECT_EQ(personColumnJetType(QString::fromLatin1(kind), 40), QString::fromLatin1(type)) << kind;
    // The returned type is SQL text, so an unknown kind must raise an exception instead of being
    // passed through.
    EXPECT_THROW(personColumnJetType(QStringLiteral("TEXT); DROP TABLE PERS; --"), 40), std::exception);
}

TEST(PersonColumns, AddFillAndDropByKeyOnly)
{
    Project p;
    p.c.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX) VALUES (1, 'M'), (2, 'F'), (3, 'M')"));
    // Person 1 has two facts of type 900, person 2 has one and person 3 none. The column holds one
    // value per person, and 'first' must win: its fact has both the lower key and VALUE_NUMBER 1.
    p.c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_FACT_ID, PERS_ID, FACT_TYPE_ID, VALUE_TEXT, VALUE_NUMBER) VALUES "
                            "(10, 1, 900, 'first', 1), (11, 1, 900, 'second', 0), (12, 2, 900, 'only', 0)"));
    EXPECT_TRUE(addPersonColumn(p.c, 900, QStringLiteral("TEXT")));
    // False reports that the column was already there; asking twice is not an error.
    EXPECT_FALSE(addPersonColumn(p.c, 900, QStringLiteral("TEXT")));
    fillPersonColumn(p.c, 900, QStringLiteral("TEXT"));
    EXPECT_EQ(p.scalar(QStringLiteral("SELECT COL_900 FROM PERS WHERE PERS_ID = 1")).toString(), QStringLiteral("first"));
    EXPECT_TRUE(p.scalar(QStringLiteral("SELECT COL_900 FROM PERS WHERE PERS_ID = 3")).isNull());
    // Yes/no: persons without a value read false.
    EXPECT_TRUE(addPersonColumn(p.c, 901, QStringLiteral("BOOL")));
    // Fact 10 now belongs to type 901, and its VALUE_NUMBER of 1 becomes the yes. Person 3 still
    // has no fact and reads 0, where the text column gave null.
    p.c.exec(QStringLiteral("UPDATE PERS_FACT SET FACT_TYPE_ID = 901 WHERE PERS_FACT_ID = 10"));
    fillPersonColumn(p.c, 901, QStringLiteral("BOOL"));
    EXPECT_EQ(p.scalar(QStringLiteral("SELECT COL_901 FROM PERS WHERE PERS_ID = 1")).toInt(), 1);
    EXPECT_EQ(p.scalar(QStringLiteral("SELECT COL_901 FROM PERS WHERE PERS_ID = 3")).toInt(), 0);
    EXPECT_TRUE(dropPersonColumn(p.c, 900));
    EXPECT_FALSE(dropPersonColumn(p.c, 900));
    EXPECT_FALSE(p.c.columnExists(QStringLiteral("PERS"), QStringLiteral("COL_900")));
    EXPECT_TRUE(p.c.columnExists(QStringLiteral("PERS"), QStringLiteral("COL_901")));
}

// A deleted fact type takes its facts along with what hangs off them (their
// citations, the form an imported file wrote them in); other facts keep
// theirs.
TEST(FactTypes, ADeletedTypeTakesItsFactsAndTheirRowsAlong)
{
    Project p;
    const int mail = p.scalar(QStringLiteral("SELECT FACT_TYPE_ID FROM FACT_TYPE WHERE FACT_TYPE_CODE = 'EMAIL'")).toInt();
    const int web = p.scalar(QStringLiteral("SELECT FACT_TYPE_ID FROM FACT_TYPE WHERE FACT_TYPE_CODE = 'WWW'")).toInt();
    // A code that is not found reads as 0; the test stops here, since the facts below would then
    // belong to no type.
    ASSERT_GT(mail, 0);
    ASSERT_GT(web, 0);
    p.c.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX) VALUES (1, 'F')"));
    p.c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_FACT_ID, PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (10, 1, ?, 'a@example.org'), "
                            "(11, 1, ?, 'https://example.org')"),
             {{{}, mail}, {{}, web}});
    for (const char* sql : {"INSERT INTO PERS_FACT_SOUR (PERS_FACT_ID, PAGE) VALUES (10, 'p. 1'), (11, 'p. 2')",
                            "INSERT INTO GEDCOM_FACTS (PERS_FACT_ID, FIELDS, LINES) VALUES (10, 'x', '1 RESI'), (11, 'y', '1 RESI')"})
        p.c.exec(QString::fromLatin1(sql));
    setup::Lists l;
    setup::loadFactTypes(p.c, l);
    // The deletion is asked for by key and carried out by saveProjectPages, with the person flag
    // set. The same settings serve as both date arguments, so the two do not differ.
    l.dxFactTypeDelete.push_back(mail);
    setup::Changed changed;
    changed.person = true;
    setup::ColumnChanges columns;
    const setup::DateSettings dates;
    setup::saveProjectPages(p.c, l, changed, dates, dates, columns);
    for (const char* table : {"PERS_FACT", "PERS_FACT_SOUR", "GEDCOM_FACTS"}) {
        SCOPED_TRACE(table);
        // Fact 10 was of the deleted type and fact 11 was not, so each table loses one row and
        // keeps the other.
        EXPECT_EQ(p.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PERS_FACT_ID = 10").arg(QLatin1String(table))).toInt(), 0);
        EXPECT_EQ(p.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PERS_FACT_ID = 11").arg(QLatin1String(table))).toInt(), 1);
    }
}

TEST(DisplayNames, EveryPersonByTheTemplateOfTheirSexInOneStatement)
{
    Project p;
    p.c.exec(QStringLiteral("DELETE FROM TEMPL_ITEM"));
    p.c.exec(QStringLiteral("DELETE FROM TEMPL"));
    p.c.exec(QStringLiteral("INSERT INTO TEMPL (TEMPL_ID, TEMPL_NAME, SEX_M, SEX_F, SEX_N, ACTION_FN) VALUES "
                            "(1, 'm', 1, 0, 0, 1), (2, 'f', 0, 1, 0, 0), (3, 'n', 0, 0, 1, 0)"));
    p.c.exec(QStringLiteral("INSERT INTO TEMPL_ITEM (TEMPL_ID, ITEM_NAME, PRFX, SPFX, EMPTY_VALUE, SORT_ID) VALUES "
                            "(1, 'GIVN', '', '', '', 1), (1, 'SURN', '', '', '', 2), (1, 'MAR_SURN', '(', ')', '', 3), "
                            "(2, 'SURN', '', ',', '', 1), (2, 'GIVN', ' ', '', '?', 2), "
                            "(3, 'NICK', '', '', 'nobody', 1)"));
    p.c.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, GIVN, SURN, MAR_SURN, NICK) VALUES "
                            "(1, 'M', 'Sean', 'O''Brien', 'O''Brien', NULL), (2, 'M', 'Liam', 'Kelly', 'Byrne', NULL), "
                            "(3, 'F', '', 'Ryan', NULL, NULL), (4, NULL, 'X', 'Y', NULL, 'Kit'), (5, 'N', 'X', 'Y', NULL, NULL), "
                            "(6, 'm', 'Lower', 'Case', NULL, NULL)"));
    EXPECT_EQ(RegenerateDisplayNames(p.c), 6);
    // Parts are joined by a blank, as in Liam Kelly (Byrne). Sean's two surnames are equal, and
    // only the bracketed one is shown. Person 3 gets "Ryan," then the joining blank, the prefix
    // blank and the ? for the empty given name, hence two blanks. A null sex, N and a lower-case m
    // all lead to template 3, which shows NICK, or nobody when it is null.
    const std::pair<int, const char*> names[] = {{1, "Sean (O'Brien)"}, {2, "Liam Kelly (Byrne)"}, {3, "Ryan,  ?"},
                                                 {4, "Kit"},            {5, "nobody"},            {6, "nobody"}};
    for (const auto& [id, name] : names)
        EXPECT_EQ(p.scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString(),
                  QString::fromUtf8(name))
            << id;
}

TEST(Reminders, DamagedValuesAreRefusedAndGoodOnesRead)
{
    struct Case {
        const char* stored;
        bool ok;
        int rows;
    };
    // An entry is two decimal numbers joined by an underscore; semicolons separate entries, and
    // empty ones are skipped. One bad entry refuses the whole value, as in 67_1;abc. 0x43 equals
    // 67 but is refused because it is not written in decimal, and 99999999999 does not fit a
    // 32-bit int.
    const Case cases[] = {{"67_0;83_7", true, 2}, {";;67_1;", true, 1},   {"", true, 0},       {"67", false, 0},
                          {"67_x", false, 0},     {"0x43_1", false, 0},   {"67_1;abc", false, 0}, {"_", false, 0},
                          {"99999999999_1", false, 0}};
    for (const Case& c : cases) {
        Project p;
        p.c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'NOTIFICATION'"));
        p.c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('NOTIFICATION', ?)"),
                 {{{}, QString::fromLatin1(c.stored)}});
        setup::Lists l;
        if (c.ok) {
            setup::loadNotifications(p.c, l);
            EXPECT_EQ(static_cast<int>(l.dxNotify.size()), c.rows) << c.stored;
            // Writing the list back gives the stored text without its empty entries: ;;67_1; comes
            // back as 67_1.
            EXPECT_EQ(setup::notificationText(l.dxNotify),
                      QString::fromLatin1(c.stored).split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(';')));
        } else {
            EXPECT_THROW(setup::loadNotifications(p.c, l), std::exception) << c.stored;
        }
    }
}

} // namespace
