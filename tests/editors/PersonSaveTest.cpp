/*
 * Drives the person editor against a test database and checks the rows that opening, saving,
 * failing and re-editing leave behind. Plain tests insert a person by SQL and open it, while the
 * NewPersonTest cases type into the window, save with ok() and read the tables back. They share
 * one typed person, written by fill() and checked by expectStored(), so a value altered in the
 * first must be altered in the second too. Several checks count whole tables or compare a running
 * count of changes, which makes the order of setup, baseline and save matter.
 */
#include "PersonEditorFixture.h"

#include "common/dates/DateCache.h"
#include "common/dates/DateClock.h"
#include "database/dates/DateCacheSync.h"

#include <QDoubleSpinBox>
#include <QLocale>
#include <QPlainTextEdit>

namespace kl::test {

namespace {

// The rows a new person leaves, table by table.
QStringList tableCounts(PersonEditorTest& t)
{
    // The counts cover whole tables, not one person, so rows put in by the setup are part of them.
    // The list keeps the table order below, which lets two results be compared entry by entry.
    QStringList out;
    for (const char* table : {"PERS", "DATES", "PLACE", "PLACE_HIST", "PERS_EVEN", "PERS_EVEN_HIST", "PERS_EVEN_MEM", "PERS_EVEN_VALUE",
                              "PERS_FACT", "PERS_NAME", "PERS_HIST"})
        out << QStringLiteral("%1=%2").arg(QString::fromLatin1(table)).arg(t.count(QString::fromLatin1(table)));
    return out;
}

} // namespace

TEST_F(PersonEditorTest, OpeningWritesNothingAndShowsTheLowestDuplicateFact)
{
    const int p = addNamedPerson(QStringLiteral("Сидоров"), QStringLiteral("Пётр"), QStringLiteral("Ильич"));
    // Two rows of the same fact type for one person. The editor has a single field for type 12, so
    // it can show just one of them, and the test expects the row inserted first.
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 12, 'первый'), (?, 12, 'второй')"),
         {{{}, p}, {{}, p}});
    // The baseline comes after the inserts above, so that what is counted from here on is the work
    // of the two openings alone.
    const qint64 start = changes();
    // Mode 1 edits and mode 2 views. Both have to load the duplicate without tidying it up in the
    // database.
    for (int mode : {1, 2}) {
        TfmPers& e = open(mode, {}, -1, -1, p);
        auto* edit = qobject_cast<QLineEdit*>(e.fact(12)->editor);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("первый"));
        e.reject();
    }
    EXPECT_EQ(changes(), start);
    // Any save keeps exactly the shown row.
    TfmPers& e = open(1, {}, -1, -1, p);
    // A save with nothing changed writes nothing, so an unrelated field is altered to make the
    // save do its work.
    type(e.edNick, QStringLiteral("x"));
    EXPECT_TRUE(ok());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_FACT WHERE PERS_ID = ?"), {{{}, p}}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT VALUE_TEXT FROM PERS_FACT WHERE PERS_ID = ?"), {{{}, p}}).toString(), QStringLiteral("первый"));
}

TEST_F(PersonEditorTest, MissingBurialFieldsAreAddedOnce)
{
    // Takes away two field definitions of the burial event, so that opening the editor has to put
    // them back.
    exec(QStringLiteral("DELETE FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = 58 AND GED_CODE IN ('CEMET', 'CEMETNO')"));
    open(0, QStringLiteral("M")).reject();
    // The second opening finds the definitions already there. Adding them again would make the row
    // count below 4 instead of 2.
    open(0, QStringLiteral("F")).reject();
    const auto r = rows(QStringLiteral("SELECT GED_CODE, FIELD_TYPE, SORT_NO, DICT_ID, FIELD_NAME FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = 58 "
                                       "AND GED_CODE IN ('CEMET', 'CEMETNO') ORDER BY GED_CODE"));
    // Stops here on a wrong count, because the lines below index both rows.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0][0].toString(), QStringLiteral("CEMET"));
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("DICT"));
    EXPECT_EQ(r[0][2].toInt(), 3);
    EXPECT_EQ(r[0][3].toInt(), 4);
    EXPECT_EQ(r[0][4].toString(), QStringLiteral("Cemetery"));
    EXPECT_EQ(r[1][0].toString(), QStringLiteral("CEMETNO"));
    EXPECT_EQ(r[1][2].toInt(), 4);
    // The cemetery name is picked from dictionary 4, while the cemetery number is free input and
    // so has no dictionary.
    EXPECT_TRUE(r[1][3].isNull());
}

// Prepares a database with one other person in it and offers the pair fill() and expectStored().
// The expected table counts include that person, and hold only if the test adds no further people,
// events or facts before the check.
class NewPersonTest : public PersonEditorTest {
public:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // The key 2 is the one fill() puts into fCemeteryId, and it turns up again as the stored
        // number of field 212.
        exec(QStringLiteral("INSERT OR REPLACE INTO CEMETERY (CEMETERY_ID, CEMETERY_NAME) VALUES (2, 'Новое')"));
        // A yes/no fact that fill() never touches. It shows that an unticked box of a new person
        // is still stored, as the number 0.
        exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_ID, FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE, COLUMN_SIZE, SHOW_IN_TBL, "
                            "ACTIVE, FACT_TYPE_CAT_ID, SORT_NO) VALUES (40, '_MIL', 'Военнообязанный', 'BOOL', 0, 0, 1, 1, 40)"));
        // Fact 12 now also has a column of its own in PERS, so a save must write the text twice:
        // in PERS_FACT and in COL_12. The column is added by the next statement, since the
        // definition alone does not create it.
        exec(QStringLiteral("UPDATE FACT_TYPE SET SHOW_IN_TBL = 1, COLUMN_NAME = 'COL_12' WHERE FACT_TYPE_ID = 12"));
        exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN COL_12 TEXT"));
        witness = addNamedPerson(QStringLiteral("Кузнецов"), QStringLiteral("Фёдор"), QString());
    }

    // Enters a dead man with birth, death and burial, one fact, a witness and a second name. The
    // living mark is cleared before the death fields are typed, and the life span is worked out
    // only once both dates are in.
    void fill(TfmPers& e)
    {
        type(e.edSurn, QStringLiteral("Иванов"));
        type(e.edGivn, QStringLiteral("Пётр"));
        type(e.edMidn, QStringLiteral("Сергеевич"));
        type(e.edBirthDay, QStringLiteral("12.03.1900"));
        type(e.edBirthPlace, QStringLiteral("Тула"));
        untickLiving(e);
        type(e.edDeadDay, QStringLiteral("01.01.1950"));
        // From 12.03.1900 to 01.01.1950 gives 49, not 50, because the birthday in March 1950 was
        // not reached.
        e.lifeTimeFromDates();
        // Spelled in lower case on purpose: it must be matched to the birth place typed above
        // instead of making a second place.
        type(e.edDeadPlace, QStringLiteral("тула"));
        type(e.edFuneralDay, QStringLiteral("03.01.1950"));
        type(e.edDeathCaus, QStringLiteral("тиф"));
        // The key and the visible text are set side by side here. The key is what the save stores,
        // so setting the text alone would not be enough.
        e.fCemeteryId = 2;
        e.edCemetery->setText(QStringLiteral("Новое"));
        type(e.edCemeteryNo, QStringLiteral("7"));
        type(e.fact(12)->editor, QStringLiteral("инженер"));
        // The birth event has no row yet, so the witness is tied to it by its event type, 67. The
        // save has to replace that link with the key of the event it creates.
        EventMemRow w;
        w.EVEN_TYPE_MEM_ID = 36;
        w.MEM_NAME = QStringLiteral("Свидетель");
        w.PERS_ID = witness;
        w.STATUS = 0;
        w.EVEN_TYPE_ID = 67;
        e.dxMem.push_back(w);
        PersNameRow n;
        n.TYPE_ID = 1;
        n.SURN = QStringLiteral("Иванов-Тульский");
        e.dxName.push_back(n);
    }

    // Reads back what fill() typed. Apart from the person's own row, many of the queries are not
    // limited to this id, so stray rows from elsewhere would fail the check as well. A failed
    // ASSERT leaves this helper only, not the calling test.
    void expectStored(int id)
    {
        const auto p = rows(QStringLiteral("SELECT SEX, SURN, GIVN, MIDN, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, DEAD_DATE_ID, "
                                           "DEAD_PLACE_ID, typeof(LIFE_TIME), LIFE_TIME, LIFE_TIME_TYPE, RESN, COL_12 FROM PERS WHERE PERS_ID = ?"),
                            {{{}, id}});
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0][0].toString(), QStringLiteral("M"));
        EXPECT_EQ(p[0][1].toString(), QStringLiteral("Иванов"));
        EXPECT_EQ(p[0][2].toString(), QStringLiteral("Пётр"));
        EXPECT_EQ(p[0][3].toString(), QStringLiteral("Сергеевич"));
        // Blanks are collapsed first, so the check is about the name parts and their order and not
        // about the spacing between them.
        EXPECT_EQ(p[0][4].toString().simplified(), QStringLiteral("Иванов Пётр Сергеевич"));
        EXPECT_EQ(p[0][5].toInt(), 0);
        EXPECT_EQ(p[0][8].isNull(), false);
        EXPECT_EQ(p[0][7], p[0][9]); // "Тула" and "тула" are one place
        // A number, never text (the column's numeric affinity keeps a whole 49 as an integer).
        EXPECT_NE(p[0][10].toString(), QStringLiteral("text"));
        EXPECT_DOUBLE_EQ(p[0][11].toDouble(), 49.0);
        EXPECT_TRUE(p[0][12].isNull());
        EXPECT_TRUE(p[0][13].isNull());
        EXPECT_EQ(p[0][14].toString(), QStringLiteral("инженер"));
        // PERS=2 is the witness and the new person. Three events each hold the person as a member,
        // and the witness on the birth makes PERS_EVEN_MEM=4. Three dates were typed, and the two
        // spellings of one place add a single place.
        EXPECT_EQ(tableCounts(*this),
                  (QStringList{QStringLiteral("PERS=2"), QStringLiteral("DATES=3"), QStringLiteral("PLACE=2"), QStringLiteral("PLACE_HIST=1"),
                               QStringLiteral("PERS_EVEN=3"), QStringLiteral("PERS_EVEN_HIST=3"), QStringLiteral("PERS_EVEN_MEM=4"),
                               QStringLiteral("PERS_EVEN_VALUE=3"), QStringLiteral("PERS_FACT=2"), QStringLiteral("PERS_NAME=1"),
                               QStringLiteral("PERS_HIST=1")}));
        EXPECT_EQ(value(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, p[0][7]}}).toInt(), 1);
        // Sorted by key, the dates also show the order in which they were stored: birth, death,
        // burial.
        QStringList dates;
        for (const auto& d : rows(QStringLiteral("SELECT DATE_STR FROM DATES ORDER BY DATE_ID")))
            dates << d[0].toString();
        EXPECT_EQ(dates, (QStringList{QStringLiteral("12.03.1900"), QStringLiteral("01.01.1950"), QStringLiteral("03.01.1950")}));
        // The second number is 1 when the event's date key leads to an existing date. With no
        // date, or a key that leads nowhere, the comparison yields NULL, which toInt() turns into
        // 0.
        QStringList events;
        for (const auto& r : rows(QStringLiteral("SELECT E.EVEN_TYPE_ID, E.DATE_ID = D.DATE_ID FROM PERS_EVEN AS E LEFT JOIN DATES AS D ON "
                                                 "D.DATE_ID = E.DATE_ID WHERE E.PERS_ID = ? ORDER BY E.EVEN_TYPE_ID"),
                                  {{{}, id}}))
            events << QStringLiteral("%1:%2").arg(r[0].toInt()).arg(r[1].toInt());
        EXPECT_EQ(events, (QStringList{QStringLiteral("58:1"), QStringLiteral("67:1"), QStringLiteral("69:1")}));
        // Each entry is event type, member type and whether the member is the new person. So
        // 67/36/0 is the witness at the birth, and the three entries ending in 1 are the person in
        // their own events.
        QStringList members;
        for (const auto& r : rows(QStringLiteral("SELECT E.EVEN_TYPE_ID, M.EVEN_TYPE_MEM_ID, M.PERS_ID = ? FROM PERS_EVEN_MEM AS M JOIN "
                                                 "PERS_EVEN AS E ON E.PERS_EVEN_ID = M.PERS_EVEN_ID ORDER BY M.EVEN_TYPE_MEM_ID"),
                                  {{{}, id}}))
            members << QStringLiteral("%1/%2/%3").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].toInt());
        EXPECT_EQ(members, (QStringList{QStringLiteral("67/1/1"), QStringLiteral("58/32/1"), QStringLiteral("67/36/0"), QStringLiteral("69/41/1")}));
        // A NULL number is shown as "-", which keeps it apart from a stored 0. The cemetery is
        // stored by key, hence 212::2 with no text, while the number 7 of field 213 stays a text.
        QStringList values;
        for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, VALUE_TEXT, VALUE_NUMBER FROM PERS_EVEN_VALUE ORDER BY EVEN_TYPE_FIELD_ID")))
            values << QStringLiteral("%1:%2:%3").arg(r[0].toInt()).arg(r[1].toString(), r[2].isNull() ? QStringLiteral("-") : r[2].toString());
        EXPECT_EQ(values, (QStringList{QStringLiteral("21:тиф:-"), QStringLiteral("212::2"), QStringLiteral("213:7:-")}));
        // 40::0 is the box nobody ticked, stored as a number with no text beside it.
        QStringList facts;
        for (const auto& r : rows(QStringLiteral("SELECT FACT_TYPE_ID, VALUE_TEXT, VALUE_NUMBER FROM PERS_FACT ORDER BY FACT_TYPE_ID")))
            facts << QStringLiteral("%1:%2:%3").arg(r[0].toInt()).arg(r[1].toString(), r[2].isNull() ? QStringLiteral("-") : r[2].toString());
        EXPECT_EQ(facts, (QStringList{QStringLiteral("12:инженер:-"), QStringLiteral("40::0")}));
        // Creating a person is logged as action 0; a later edit is logged as 1.
        EXPECT_EQ(value(QStringLiteral("SELECT ACTION_ID FROM PERS_HIST WHERE PERS_ID = ?"), {{{}, id}}).toInt(), 0);
    }

    // Key of the person set up beforehand, whom fill() enters as witness of the birth.
    int witness = 0;
};

TEST_F(NewPersonTest, StoresExactlyTheTypedPerson)
{
    TfmPers& e = open(0, QStringLiteral("M"));
    fill(e);
    // Asserted, because a new editor's fPersId is still -1 until a save succeeds and there would
    // be no row to check.
    ASSERT_TRUE(ok());
    expectStored(e.fPersId);
}

TEST_F(NewPersonTest, FailedSaveChangesNothingAndKeepsTheEditor)
{
    // The project's date cache, bound as an open project has it.
    auto cache = std::make_shared<DateCache>();
    LoadDateCache(conn(), *cache);
    bindDateCache(conn(), cache);
    mainState().fDateCache = cache;
    // Size before the save: a refused save must leave it as it is, and the successful one adds 3,
    // one for each typed date.
    const std::size_t nodes = cache->size();
    TfmPers& e = open(0, QStringLiteral("M"));
    fill(e);
    const QStringList before = tableCounts(*this);
    // Makes the database refuse the first event value. Such a row carries the key of its event, so
    // the save has already begun writing by then and has to take those rows back.
    exec(QStringLiteral("CREATE TRIGGER fail_value BEFORE INSERT ON PERS_EVEN_VALUE BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    expectReport();
    EXPECT_FALSE(ok());
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(tableCounts(*this), before);
    EXPECT_EQ(cache->size(), nodes);
    // The id must still be -1. Otherwise the next OK would treat the person as an existing one,
    // though no row was kept.
    EXPECT_EQ(e.fPersId, -1);
    EXPECT_EQ(e.edSurn->text(), QStringLiteral("Иванов"));
    EXPECT_TRUE(e.isVisible());
    // With the trigger gone, the same window saves again without retyping. The exact counts in
    // expectStored() would reveal leftovers of the first attempt.
    exec(QStringLiteral("DROP TRIGGER fail_value"));
    ASSERT_TRUE(ok());
    expectStored(e.fPersId);
    EXPECT_EQ(cache->size(), nodes + 3);
    // Undoes both bindings made above, on the main state and on the connection.
    mainState().fDateCache.reset();
    unbindDateCache(conn());
}

TEST_F(NewPersonTest, LivingNewPersonStoresNoDeathOrBurial)
{
    TfmPers& e = open(0, QStringLiteral("M"));
    type(e.edSurn, QStringLiteral("Живой"));
    // Typed while not alive, then ticked alive again: the hidden fields stay unsaved.
    e.cbIsLife->click();
    // A new person starts as living, so the click above opened the death fields for typing and the
    // next one hides them again with the texts still inside.
    type(e.edDeadDay, QStringLiteral("01.01.1950"));
    type(e.edDeadPlace, QStringLiteral("Тула"));
    type(e.edFuneralDay, QStringLiteral("03.01.1950"));
    e.cbIsLife->click();
    ASSERT_TRUE(ok());
    const auto p = rows(QStringLiteral("SELECT DEAD_DATE_ID, DEAD_PLACE_ID, LIFE_TIME, IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, e.fPersId}});
    EXPECT_TRUE(p[0][0].isNull());
    EXPECT_TRUE(p[0][1].isNull());
    EXPECT_TRUE(p[0][2].isNull());
    EXPECT_NE(p[0][3].toInt(), 0);
    // Not even an unused date row may remain from the texts in the hidden fields.
    EXPECT_EQ(count(QStringLiteral("DATES")), 0);
    // No birth either: nothing of it is known.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PERS_ID = ?"), {{{}, e.fPersId}}).toInt(), 0);
}

TEST_F(NewPersonTest, EditKeepsEventsInStepWithTheLivingMark)
{
    // In 1960 a man born in 1900 may be living.
    setDateClock(QDateTime(QDate(1960, 1, 1), QTime(12, 0)));
    // Clears the set clock when the test ends in whatever way, including the early return of a
    // failed ASSERT, so the year 1960 does not reach later tests.
    struct ClockBack {
        ~ClockBack() { setDateClock(std::nullopt); }
    } clockBack;
    TfmPers& created = open(0, QStringLiteral("M"));
    fill(created);
    ASSERT_TRUE(ok());
    const int id = created.fPersId;
    // Adds a birth field after the person was saved and gives it the text 'True'. The edit below
    // does not touch it, so it must come through unchanged while the death and burial values are
    // removed.
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES (300, 67, "
                        "'BOOL', 'Крещён', 5)"));
    exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) SELECT PERS_EVEN_ID, 300, 'True' FROM "
                        "PERS_EVEN WHERE EVEN_TYPE_ID = 67"));

    // Alive: the death columns and life span go, events 69 and 58 go with their rows.
    TfmPers& e = open(1, {}, -1, -1, id);
    EXPECT_FALSE(e.cbIsLife->isChecked());
    e.cbIsLife->click();
    type(e.edAlia, QStringLiteral("Тульский"));
    // Emptying a fact has to remove its PERS_FACT row and also set its column COL_12 back to NULL;
    // both are checked below.
    qobject_cast<QLineEdit*>(e.fact(12)->editor)->clear();
    ASSERT_TRUE(ok());
    const auto p = rows(QStringLiteral("SELECT IS_LIFE, DEAD_DATE_ID, DEAD_PLACE_ID, LIFE_TIME, LIFE_TIME_TYPE, ALIA, COL_12 FROM PERS WHERE PERS_ID = ?"),
                        {{{}, id}});
    EXPECT_NE(p[0][0].toInt(), 0);
    // Columns 1 to 4 are the death date, the death place, the life span and its type.
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(p[0][i].isNull()) << i;
    EXPECT_EQ(p[0][5].toString(), QStringLiteral("Тульский"));
    EXPECT_TRUE(p[0][6].isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID IN (69, 58)")).toInt(), 0);
    // These are the value fields that belong to the death and the burial, and the member types
    // checked next are the person's own in those two events. Deleting the events alone would leave
    // such rows without an owner.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_VALUE WHERE EVEN_TYPE_FIELD_ID IN (21, 212, 213)")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE EVEN_TYPE_MEM_ID IN (32, 41)")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT VALUE_TEXT FROM PERS_EVEN_VALUE WHERE EVEN_TYPE_FIELD_ID = 300")).toString(), QStringLiteral("True"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_FACT WHERE FACT_TYPE_ID = 12")).toInt(), 0);
    // The newest history row comes first, so this reads the edit's action and not the 0 left by
    // the creation.
    EXPECT_EQ(value(QStringLiteral("SELECT ACTION_ID FROM PERS_HIST WHERE PERS_ID = ? ORDER BY PERS_HIST_ID DESC"), {{{}, id}}).toInt(), 1);

    // Dead again: the death comes back; a burial of which nothing is known does not.
    TfmPers& again = open(1, {}, -1, -1, id);
    EXPECT_EQ(again.edAlia->text(), QStringLiteral("Тульский"));
    again.cbIsLife->click();
    type(again.edDeadDay, QStringLiteral("01.01.1950"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 69 AND PERS_ID = ?"), {{{}, id}}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 58 AND PERS_ID = ?"), {{{}, id}}).toInt(), 0);
    EXPECT_FALSE(value(QStringLiteral("SELECT DEAD_DATE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).isNull());
}

TEST_F(PersonEditorTest, DecimalCommaNumberFactStoresItsValue)
{
    // A number fact of the user's own (the template's height and weight are texts).
    exec(QStringLiteral("UPDATE FACT_TYPE SET FACT_TYPE_CAT_ID = 1, COLUMN_TYPE = 'NUMBER' WHERE FACT_TYPE_ID = 10"));
    // A default-built QLocale is the current default, so it has to be taken before the next line
    // replaces it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const int p = addNamedPerson(QStringLiteral("Сидоров"), QStringLiteral("Пётр"), QString());
    TfmPers& e = open(1, {}, -1, -1, p);
    auto* spin = qobject_cast<QDoubleSpinBox*>(e.fact(10)->editor);
    ASSERT_NE(spin, nullptr);
    // The spin box gets the Russian locale explicitly, since reading "1,5" as one and a half
    // depends on the widget's own locale.
    spin->setLocale(QLocale());
    // setText() on the inner line edit goes around normal typing, so interpretText() is called to
    // turn the text into the box's value.
    spin->findChild<QLineEdit*>()->setText(QStringLiteral("1,5"));
    spin->interpretText();
    // The result is kept and asserted only after the old default locale is back, because a failed
    // ASSERT would return before restoring it.
    const bool saved1 = ok();
    QLocale::setDefault(saved);
    ASSERT_TRUE(saved1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT VALUE_NUMBER FROM PERS_FACT WHERE FACT_TYPE_ID = 10")).toDouble(), 1.5);
}

} // namespace kl::test
