// Deleting a place clears every reference in one transaction.
#include "PlaceFixture.h"

#include "places_docs/places/DeletePlace.h"

using namespace kl;

namespace {

// Checks against a project database what deleting a place does to the rows that refer to it. A
// test plants references to one place, queues the answer to the coming question, calls DeletePlace
// or DeletePlaceAndRow, and then counts what is left. The answer has to be queued before the call,
// and a further call that asks needs a further answer. The last test makes the delete of the place
// row fail, to show that the clearing and the row stand or fall together.
class DeletePlaceTest : public test::PlaceTest {};

} // namespace

TEST_F(DeletePlaceTest, everyReferenceIsClearedAfterOneQuestion)
{
    const int p = place(1, QStringLiteral("Тула"));
    // A second place that must survive: it is the person's death place, while the birth place is
    // the one deleted.
    const int other = place(1, QStringLiteral("Орёл"));
    const int pers = addPerson(QStringLiteral("Иванов"));
    exec(QStringLiteral("UPDATE PERS SET BIRTH_PLACE_ID = ?, DEAD_PLACE_ID = ? WHERE PERS_ID = ?"), {{{}, p}, {{}, other}, {{}, pers}});
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PLACE_ID) VALUES (1, ?, ?)"), {{{}, pers}, {{}, p}});
    // Read straight after the insert, because the next insert replaces the value.
    const int even = static_cast<int>(conn().lastInsertId());
    // The field's type decides whether VALUE_NUMBER is a place id. The NUMBER field below gets the
    // same number as a plain quantity.
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME) VALUES (1, 'PLACE', 'Где')"));
    const int field = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME) VALUES (1, 'NUMBER', 'Сколько')"));
    const int number = static_cast<int>(conn().lastInsertId());
    // Two rows for one event: countPlaceReferences reports them as 1, while the row count further
    // down sees 2.
    for (int i = 0; i < 2; ++i)
        exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
             {{{}, even}, {{}, field}, {{}, p}});
    // Equal to the place id only by coincidence, so this row has to outlive the deletion.
    exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
         {{{}, even}, {{}, number}, {{}, p}});
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, PLACE_ID) VALUES ('Письмо', ?)"), {{{}, p}});
    const int doc = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, PLACE_ID) VALUES (?, 1, ?)"), {{{}, pers}, {{}, p}});
    const int fam = addFamily(pers, QVariant());
    // One family refers to the place through two columns, so it counts once as a family but twice
    // as a reference.
    exec(QStringLiteral("UPDATE FAM SET PLACE_START_ID = ?, PLACE_RAZ_ID = ? WHERE FAM_ID = ?"), {{{}, p}, {{}, p}, {{}, fam}});
    exec(QStringLiteral("INSERT INTO CHURCH (CHURCH_NAME, PLACE_ID) VALUES ('Храм', ?)"), {{{}, p}});
    exec(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, PLACE_ID) VALUES ('Кладбище', ?)"), {{{}, p}});
    exec(QStringLiteral("INSERT INTO PLACE_DOC (PLACE_ID, DOC_ID) VALUES (?, ?)"), {{{}, p}, {{}, doc}});
    exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, LONG_NAME) VALUES (?, 'Старая')"), {{{}, p}});
    exec(QStringLiteral("INSERT INTO PLACE_SOUR (PLACE_ID, SOUR_ID) VALUES (?, 1)"), {{{}, p}});
    exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID) VALUES (?, 0)"), {{{}, p}});

    const PlaceReferences refs = countPlaceReferences(p);
    EXPECT_EQ(refs.customValues, 1); // one event holds both values
    EXPECT_EQ(refs.documents, 1);
    EXPECT_EQ(refs.events, 1);
    EXPECT_EQ(refs.persons, 1);
    EXPECT_EQ(refs.facts, 1);
    EXPECT_EQ(refs.families, 1);
    EXPECT_EQ(refs.churches, 1);
    EXPECT_EQ(refs.cemeteries, 1);
    EXPECT_EQ(refs.documentLinks, 1);

    // Adds up the references column by column. The numbered parameter ?1 is bound once and used in
    // each subquery.
    auto references = [&] {
        return scalar(QStringLiteral(
                          "SELECT (SELECT COUNT(*) FROM PERS_EVEN_VALUE WHERE VALUE_NUMBER = ?1) + (SELECT COUNT(*) FROM DOC WHERE PLACE_ID = ?1)"
                          " + (SELECT COUNT(*) FROM PERS_EVEN WHERE PLACE_ID = ?1) + (SELECT COUNT(*) FROM PERS WHERE BIRTH_PLACE_ID = ?1)"
                          " + (SELECT COUNT(*) FROM PERS_FACT WHERE PLACE_ID = ?1) + (SELECT COUNT(*) FROM FAM WHERE PLACE_START_ID = ?1)"
                          " + (SELECT COUNT(*) FROM FAM WHERE PLACE_RAZ_ID = ?1) + (SELECT COUNT(*) FROM CHURCH WHERE PLACE_ID = ?1)"
                          " + (SELECT COUNT(*) FROM CEMETERY WHERE PLACE_ID = ?1) + (SELECT COUNT(*) FROM PLACE_DOC WHERE PLACE_ID = ?1)"
                          " + (SELECT COUNT(*) FROM PLACE_NAME WHERE PLACE_ID = ?1) + (SELECT COUNT(*) FROM PLACE_SOUR WHERE PLACE_ID = ?1)"
                          " + (SELECT COUNT(*) FROM PLACE_HIST WHERE PLACE_ID = ?1)"),
                      {{{}, p}})
            .toInt();
    };
    const int all = references();
    // Three rows in PERS_EVEN_VALUE, two columns in FAM and one row in each of the ten other
    // tables make 15.
    EXPECT_EQ(all, 15);
    messages.answer(ui::Button::No);
    // Answering No returns false and leaves all 15 references in place.
    EXPECT_FALSE(DeletePlace(p));
    EXPECT_EQ(references(), all);
    messages.answer(ui::Button::Yes);
    EXPECT_TRUE(DeletePlace(p));
    // Ends the test unless there was exactly one question per call, which also keeps the index 1
    // below in range.
    ASSERT_EQ(messages.asked().size(), 2u);
    EXPECT_EQ(messages.asked()[1].text,
              QStringLiteral("Place used. When removing the link will be cleaned in place. Are you sure you want to continue?"));
    EXPECT_EQ(references(), 1); // the number field's value is no place
    EXPECT_EQ(scalar(QStringLiteral("SELECT DEAD_PLACE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, pers}}).toInt(), other);
    // The document itself stays; only its link to the place is cleared.
    EXPECT_EQ(count(QStringLiteral("DOC")), 1);
}

TEST_F(DeletePlaceTest, anUnusedPlaceAsksNothing)
{
    const int p = place(1, QStringLiteral("Пусто"));
    // A former name belongs to the place and is not a use of it, so it raises no question, yet its
    // row is removed with the place.
    exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, LONG_NAME) VALUES (?, 'Старая')"), {{{}, p}});
    EXPECT_TRUE(DeletePlace(p));
    EXPECT_TRUE(messages.asked().empty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_NAME WHERE PLACE_ID = ?"), {{{}, p}}).toInt(), 0);
}

TEST_F(DeletePlaceTest, thePlaceRowGoesInTheSameTransaction)
{
    const int p = place(1, QStringLiteral("Тула"));
    // This event makes the place a used one, so each DeletePlaceAndRow call below asks and needs
    // its own Yes.
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PLACE_ID) VALUES (1, ?)"), {{{}, p}});
    exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID) VALUES (?, 0)"), {{{}, p}});
    // The row's delete fails: the cleared references come back.
    exec(QStringLiteral("CREATE TRIGGER keep_place BEFORE DELETE ON PLACE BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    messages.answer(ui::Button::Yes);
    // Announced beforehand because the failed delete is expected to produce one report.
    expectReport();
    EXPECT_FALSE(DeletePlaceAndRow(p));
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PLACE_ID = ?"), {{{}, p}}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST WHERE PLACE_ID = ?"), {{{}, p}}).toInt(), 1);
    exec(QStringLiteral("DROP TRIGGER keep_place"));
    messages.answer(ui::Button::Yes);
    EXPECT_TRUE(DeletePlaceAndRow(p));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE PLACE_ID = ?"), {{{}, p}}).toInt(), 0);
    // The event row outlives the place with a null in its place column.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PLACE_ID IS NULL")).toInt(), 1);
}
