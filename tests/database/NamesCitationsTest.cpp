/*
 * Checks that a person's alternative names and the citations of five kinds of owner survive
 * adding, editing and deleting with their texts unchanged. Each test goes through the panel
 * functions on dm and then reads the tables directly with SQL, so a fault in the write can't be
 * hidden by a matching one in a read function. Texts with quotes and SQL in them show that values
 * are stored as data and not run as part of a statement.
 */
#include "database/panels/NamesCitations.h"

#include "support/DmTestProject.h"

namespace kl::test {

namespace {
class NamesCitations : public DmTestProject {};
} // namespace

TEST_F(NamesCitations, NamesStoreTextsVerbatim)
{
    const int p = addPerson(QStringLiteral("P"));
    const int empty = AddPersName(*dm, p, PersNameRow{});
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPE_ID FROM PERS_NAME WHERE PERS_NAME_ID = ?"), {{{}, empty}}).toInt(), 0);
    // toString would give the same empty string for NULL and for empty text; typeof tells them
    // apart and requires text for a surname left unset.
    EXPECT_EQ(scalar(QStringLiteral("SELECT typeof(SURN) FROM PERS_NAME WHERE PERS_NAME_ID = ?"), {{{}, empty}}).toString(),
              QStringLiteral("text"));
    PersNameRow n;
    n.surn = QStringLiteral("O'Brien");
    // Spliced into a statement, this text would close the literal and drop PERS. The count of PERS
    // below must still be 1, the person added above.
    n.givn = QStringLiteral("'); DROP TABLE PERS;--");
    EditPersName(*dm, empty, p, n);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SURN || '|' || GIVN FROM PERS_NAME WHERE PERS_NAME_ID = ?"), {{{}, empty}}).toString(),
              QStringLiteral("O'Brien|'); DROP TABLE PERS;--"));
    EXPECT_EQ(count(QStringLiteral("PERS")), 1);
    DeletePersName(*dm, empty);
    EXPECT_EQ(count(QStringLiteral("PERS_NAME")), 0);
}

TEST_F(NamesCitations, EachPageWritesItsOwnTable)
{
    exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('Parish book')"));
    const int sour = static_cast<int>(conn().lastInsertId());
    struct Case {
        CitationOwner owner;
        const char* table;
        const char* key;
    };
    // Pairs each owner kind with the table and key column its citations must land in; a wrong
    // mapping in AddCitation shows as an unchanged row count.
    const Case cases[] = {{CitationOwner::Person, "PERS_SOUR", "PERS_SOUR_ID"},
                          {CitationOwner::Family, "FAM_SOUR", "FAM_SOUR_ID"},
                          {CitationOwner::Event, "PERS_EVEN_SOUR", "PERS_EVEN_SOUR_ID"},
                          {CitationOwner::Document, "DOC_SOUR", "DOC_SOUR_ID"},
                          {CitationOwner::Place, "PLACE_SOUR", "PLACE_SOUR_ID"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        const int before = count(table);
        // The 7 is just an owner key, for which the test inserts no row of its own. The last field
        // is left at its default and must read back as 0, until the edit below sets it to 2.
        const int id = AddCitation(*dm, c.owner, 7, CitationRow{sour, QStringLiteral("p. 12"), QStringLiteral("O'Brien"), {}});
        EXPECT_EQ(count(table), before + 1);
        const QString row = QStringLiteral(" FROM %1 WHERE %2 = ?").arg(table, QString::fromLatin1(c.key));
        EXPECT_EQ(scalar(QStringLiteral("SELECT QUAY") + row, {{{}, id}}).toInt(), 0);
        EditCitation(*dm, c.owner, id, 7, CitationRow{sour, QStringLiteral("'); DROP TABLE PERS;--"), QString(), 2});
        EXPECT_EQ(scalar(QStringLiteral("SELECT PAGE") + row, {{{}, id}}).toString(), QStringLiteral("'); DROP TABLE PERS;--"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT QUAY") + row, {{{}, id}}).toInt(), 2);
        // Deleting by the same owner kind and id must bring the table back to its count from
        // before the add.
        DeleteCitation(*dm, c.owner, id);
        EXPECT_EQ(count(table), before);
    }
}

} // namespace kl::test
