/*
 * Checks the in-memory index that finds persons by the beginning of their display name, and the
 * rules for names of fact columns. The index belongs to a connection, and the tests reach it
 * through PersonNameIndex::of. It is told of changes by addPerson, updatePerson and removePerson;
 * inside a transaction these wait for the commit. The transaction and reopening tests compare what
 * find returns before and after each such step.
 */
#include "database/persons/PersonNameIndex.h"
#include "database/schema/FactColumns.h"
#include "support/DmTestProject.h"

using namespace kl;

namespace {

class PersonNameIndexTest : public test::DmTestProject {
public:
    // The order of the matches is kept, so the tests check sorting as well as content.
    QStringList names(const QString& prefix, int limit = PersonNameIndex::kMaxMatches)
    {
        QStringList out;
        for (const PersonNameEntry& e : PersonNameIndex::of(conn()).find(prefix, limit))
            out << e.displayName;
        return out;
    }
};

} // namespace

TEST_F(PersonNameIndexTest, PrefixesMatchWithoutRegardToCase)
{
    addPerson(QStringLiteral("Иванов Пётр"));
    addPerson(QStringLiteral("иванова Анна"), QStringLiteral("F"));
    addPerson(QStringLiteral("Ивашов Олег"));
    addPerson(QStringLiteral("Smith John"));
    // A person with an empty name is stored too and must not turn up under the blank prefixes
    // below.
    addPerson(QString());
    // Leading blanks in the prefix are ignored and a blank prefix finds nobody rather than
    // everybody. The results are in name order without regard to case, which puts the lower-case
    // surname between the other two.
    struct {
        const char* prefix;
        QStringList expected;
    } cases[] = {
        {"ИВАН", {QStringLiteral("Иванов Пётр"), QStringLiteral("иванова Анна")}},
        {"ива", {QStringLiteral("Иванов Пётр"), QStringLiteral("иванова Анна"), QStringLiteral("Ивашов Олег")}},
        {"  smi", {QStringLiteral("Smith John")}},
        {"Петр", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(QString::fromUtf8(c.prefix)), c.expected) << c.prefix;
    EXPECT_EQ(names(QStringLiteral("ива"), 1), QStringList{QStringLiteral("Иванов Пётр")});
}

TEST_F(PersonNameIndexTest, AtMostFiftyPerPrefix)
{
    // The numbers are padded to two digits so that name order equals number order. Of 00 to 59,
    // the first fifty are 00 to 49.
    for (int i = 0; i < 60; ++i)
        addPerson(QStringLiteral("Петров %1").arg(i, 2, 10, QLatin1Char('0')));
    const QStringList found = names(QStringLiteral("пет"));
    ASSERT_EQ(found.size(), 50);
    EXPECT_EQ(found.front(), QStringLiteral("Петров 00"));
    EXPECT_EQ(found.back(), QStringLiteral("Петров 49"));
}

TEST_F(PersonNameIndexTest, ChangesFollowCommitsAndRollbacks)
{
    const int a = addPerson(QStringLiteral("Орлов Иван"));
    PersonNameIndex& index = PersonNameIndex::of(conn());
    EXPECT_EQ(names(QStringLiteral("ор")).size(), 1);
    EXPECT_TRUE(index.built());

    {
        // The row is inserted by SQL and reported to the index separately. The rollback has to
        // undo the first and discard the waiting reports.
        db::Transaction t(conn());
        const int b = addPerson(QStringLiteral("Орлова Мария"), QStringLiteral("F"));
        index.addPerson(b, QStringLiteral("Орлова Мария"));
        index.updatePerson(a, QStringLiteral("Соколов Иван"));
        // not before the commit
        EXPECT_EQ(names(QStringLiteral("ор")), QStringList{QStringLiteral("Орлов Иван")});
        t.rollback();
    }
    EXPECT_EQ(names(QStringLiteral("ор")), QStringList{QStringLiteral("Орлов Иван")});
    EXPECT_TRUE(names(QStringLiteral("сок")).isEmpty());

    {
        db::Transaction t(conn());
        const int b = addPerson(QStringLiteral("Орлова Мария"), QStringLiteral("F"));
        index.addPerson(b, QStringLiteral("Орлова Мария"));
        // The PERS row itself keeps its old name here. Finding the new one after the commit
        // therefore shows that the waiting change was applied, not that the table was read again.
        index.updatePerson(a, QStringLiteral("Соколов Иван"));
        t.commit();
    }
    EXPECT_EQ(names(QStringLiteral("ор")), QStringList{QStringLiteral("Орлова Мария")});
    EXPECT_EQ(names(QStringLiteral("сок")), QStringList{QStringLiteral("Соколов Иван")});
    index.removePerson(a); // no transaction: at once
    EXPECT_TRUE(names(QStringLiteral("сок")).isEmpty());
    EXPECT_EQ(index.size(), 1);
}

TEST_F(PersonNameIndexTest, ReadInsideARolledBackTransactionIsReadAgain)
{
    addPerson(QStringLiteral("Белов"));
    {
        // The index is first read inside the transaction, so it takes in a row that the rollback
        // then removes. Keeping it would go on offering a person who no longer exists.
        db::Transaction t(conn());
        addPerson(QStringLiteral("Белова"), QStringLiteral("F"));
        EXPECT_EQ(names(QStringLiteral("бел")).size(), 2);
        t.rollback();
    }
    EXPECT_EQ(names(QStringLiteral("бел")), QStringList{QStringLiteral("Белов")});
}

TEST_F(PersonNameIndexTest, OpeningAProjectDropsIt)
{
    addPerson(QStringLiteral("Козлов"));
    EXPECT_EQ(names(QStringLiteral("коз")).size(), 1);
    const QString path = conn().path();
    // another program changed the file meanwhile; the next open reads it afresh
    {
        db::Connection other;
        other.open(path);
        other.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME) VALUES ('F', 'Козлова')"));
    }
    // The same connection object is reopened on the same path, so neither can tell the index that
    // it is out of date; opening itself must drop it.
    TdmMain::connectTo(conn(), path);
    EXPECT_EQ(names(QStringLiteral("коз")).size(), 2);
}

// A column name cannot be bound as a parameter, so its form is checked strictly: COL_ in capitals,
// then one or more ASCII digits up to the very end. The table includes a trailing line break and a
// non-Latin digit, which a loose pattern could let through.
TEST(FactColumns, OnlyTheColumnFormReachesSql)
{
    struct {
        const char* name;
        bool valid;
    } cases[] = {{"COL_7", true},        {"COL_123", true},  {"col_7", false}, {"COL_", false},
                 {"COL_7; DROP", false}, {"COL_7 ", false},  {"XCOL_7", false}, {"COL_7\n", false},
                 {"COL_٣", false},       {"COL_1a", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isFactColumnName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST_F(PersonNameIndexTest, FactColumnMustExistInPers)
{
    exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN COL_77 TEXT"));
    // Both names have the right form; the table's actual columns make the difference.
    EXPECT_TRUE(isFactColumn(conn(), QStringLiteral("COL_77")));
    EXPECT_FALSE(isFactColumn(conn(), QStringLiteral("COL_78")));
}
