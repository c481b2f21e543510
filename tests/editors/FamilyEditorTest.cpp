/*
 * Checks that the family editor keeps the family row, its wedding and divorce events, its history
 * and its document links in agreement. Tests open the dialog with openFam, fill its fields, save
 * with okFam and read the tables back; storedFamily runs that whole path to provide a family to
 * edit. The fixture owns a single dialog in fam, which tests release before reopening the family
 * so that the next one loads from the database. Replies to questions and expected error reports
 * are set up before the save that needs them.
 */
#include "PersonEditorFixture.h"
#include "support/TableRows.h"

#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "editors/PersonChoiceEdit.h"
#include "editors/family/ShowFam.h"
#include "editors/family/TfmFam.h"
#include "editors/panels/DocumentsPanel.h"
#include "platform/shell/OpenUrl.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Gives each test two stored people, a document folder inside the temporary directory and at most
// one open dialog.
class FamilyEditorTest : public PersonEditorTest {
public:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        // Settings left by an earlier dialog are removed, so each test starts from the defaults.
        Registry().deleteKey(QString::fromLatin1(TfmFam::kRegistryKey));
        husband = person(QStringLiteral("Иванов Иван"), QStringLiteral("M"));
        wife = person(QStringLiteral("Петрова Анна"), QStringLiteral("F"));
        savedDocPath = mainState().fProjectDocPath;
        // Only the path is set here. A test that needs real files creates the folder itself.
        mainState().fProjectDocPath = tempDir->path() + QStringLiteral("/docs");
    }
    int addDocument(const QString& name)
    {
        // The row gets no FILE_PATH; a test that wants a file behind the document sets it
        // afterwards.
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT) VALUES (1, ?, ?, '.txt')"),
             {{{}, name}, {{}, name}});
        return static_cast<int>(conn().lastInsertId());
    }
    QString savedDocPath;
    void TearDown() override
    {
        // The dialog is destroyed first, while the path and the base fixture it worked with are
        // still in place.
        fam.reset();
        mainState().fProjectDocPath = savedDocPath;
        PersonEditorTest::TearDown();
    }
    TfmFam& openFam(int mode, int famId = -1)
    {
        // The new dialog is built before the assignment deletes the old one, so references from an
        // earlier call are dead afterwards.
        fam = std::make_unique<TfmFam>();
        fam->prepare(mode, famId);
        fam->show();
        return *fam;
    }
    bool okFam()
    {
        // -1 is neither Accepted nor Rejected, so a refused accept() cannot pass for a result left
        // from before.
        fam->setResult(-1);
        fam->accept();
        return fam->result() == QDialog::Accepted;
    }
    // The type is given by its place in the list, which lies one below the stored number: index 0
    // is saved as TYPE_ID 1, index 1 as 2.
    void fillNew(int typeIndex = 0)
    {
        fam->cbPers1->setPerson(husband, names[husband]);
        fam->cbPers2->setPerson(wife, names[wife]);
        fam->cbType->setCurrentIndex(typeIndex);
    }
    // A stored family made through the editor: wedding date and place.
    int storedFamily(int typeIndex = 0)
    {
        openFam(TfmFam::ModeNew);
        fillNew(typeIndex);
        type(fam->edFamRegDate, QStringLiteral("12.05.1980"));
        type(fam->edFamRegPlace, QStringLiteral("Тула"));
        EXPECT_TRUE(okFam());
        // Copied before the reset destroys the dialog that holds it.
        const int id = fam->fFamId;
        fam.reset();
        return id;
    }
    // Lists the types of all events in the database as sorted text, such as "84,85". A type stored
    // twice shows twice, so comparing the text also rules out duplicates.
    QString eventTypes()
    {
        QStringList out;
        for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_ID FROM PERS_EVEN ORDER BY EVEN_TYPE_ID")))
            out << r[0].toString();
        return out.join(QLatin1Char(','));
    }
    // Null between dialogs. okFam and fillNew need openFam to have run first.
    std::unique_ptr<TfmFam> fam;
    int husband = 0;
    int wife = 0;
};

TEST_F(FamilyEditorTest, NewFamilyWritesFamilyHistoryAndWeddingEvent)
{
    const int id = storedFamily();
    ASSERT_GT(id, 0);
    const auto f = rows(QStringLiteral("SELECT PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, RESN, DATE_START_ID, PLACE_START_ID, "
                                       "DATE_RAZ_ID FROM FAM"));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0][0].toInt(), husband);
    EXPECT_EQ(f[0][1].toInt(), wife);
    EXPECT_EQ(f[0][2].toInt(), 1);
    EXPECT_EQ(f[0][3].toInt(), 0);
    // A family without a divorce leaves these columns NULL, not zero or empty.
    EXPECT_TRUE(f[0][4].isNull());
    EXPECT_TRUE(f[0][7].isNull());
    // The creation leaves a history row with ACTION_ID 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACTION_ID FROM FAM_HIST WHERE FAM_ID = ?"), {{{}, id}}).toInt(), 0);
    const auto e = rows(QStringLiteral("SELECT PERS_EVEN_ID, EVEN_TYPE_ID, DATE_ID, PLACE_ID FROM PERS_EVEN"));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0][1].toInt(), 83);
    // Columns 5 and 6 of the family query are its start date and place. The event must hold the
    // same keys, not copies of the rows.
    EXPECT_EQ(e[0][2], f[0][5]);
    EXPECT_EQ(e[0][3], f[0][6]);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"), {{{}, e[0][2]}}).toString(),
              QStringLiteral("12.05.1980"));
    // The inner ORDER BY puts the roles in a fixed order before they are joined. Role 5 is the
    // first partner and 6 the second, so people 10 and 11 would give "5:10,6:11".
    EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(EVEN_TYPE_MEM_ID || ':' || PERS_ID) FROM (SELECT * FROM PERS_EVEN_MEM "
                                    "ORDER BY EVEN_TYPE_MEM_ID)"))
                  .toString(),
              QStringLiteral("5:%1,6:%2").arg(husband).arg(wife));
}

TEST_F(FamilyEditorTest, MissingRequiredFieldKeepsEditorOpenAndWritesNothing)
{
    struct Case {
        const char* name;
        bool husb, wife, type;
    };
    // One partner is enough (the other stays null); none is not.
    const Case cases[] = {{"no partner", false, false, true}, {"no type", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openFam(TfmFam::ModeNew);
        if (c.husb)
            fam->cbPers1->setPerson(husband, names[husband]);
        if (c.wife)
            fam->cbPers2->setPerson(wife, names[wife]);
        if (c.type)
            fam->cbType->setCurrentIndex(0);
        EXPECT_FALSE(okFam());
        EXPECT_FALSE(fam->isHidden());
        // Finds the field that must carry the hint. With neither partner given it is the first
        // partner's field; with both given it is the type. The cast gives the branches a common
        // pointer type.
        QWidget* missing = !c.husb ? static_cast<QWidget*>(fam->cbPers1) : !c.wife ? static_cast<QWidget*>(fam->cbPers2) : fam->cbType;
        EXPECT_EQ(missing->toolTip(), QStringLiteral("Please enter a value"));
        EXPECT_EQ(count(QStringLiteral("FAM")), 0);
        fam.reset();
    }
}

TEST_F(FamilyEditorTest, EditKeepsCoupleEventsInStepWithTheFamily)
{
    const int id = storedFamily();
    // Kept to show later that changing the type reuses the same date and place rows.
    const QVariant dateId = scalar(QStringLiteral("SELECT DATE_START_ID FROM FAM"));
    const QVariant placeId = scalar(QStringLiteral("SELECT PLACE_START_ID FROM FAM"));

    // Registered -> civil marriage: one event 84 on the same rows, no 83.
    openFam(TfmFam::ModeEdit, id);
    EXPECT_EQ(fam->edFamRegDate->text(), QStringLiteral("12.05.1980"));
    // The partner already stored cannot be exchanged while editing.
    EXPECT_FALSE(fam->cbPers1->isEnabled());
    fam->cbType->setCurrentIndex(1);
    ASSERT_TRUE(okFam());
    fam.reset();
    EXPECT_EQ(eventTypes(), QStringLiteral("84"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_ID FROM PERS_EVEN")), dateId);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PLACE_ID FROM PERS_EVEN")), placeId);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPE_ID FROM FAM")).toInt(), 2);

    // Divorced with a date: event 85 and IS_RAZVOD 1.
    openFam(TfmFam::ModeEdit, id);
    fam->cbTypeRazvod->setChecked(true);
    type(fam->edRazvodDate, QStringLiteral("01.02.1990"));
    ASSERT_TRUE(okFam());
    fam.reset();
    // The divorce adds its own event beside the marriage and must not replace it.
    EXPECT_EQ(eventTypes(), QStringLiteral("84,85"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT IS_RAZVOD FROM FAM")).toInt(), 1);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT DATE_RAZ_ID FROM FAM")).isNull());

    // Reopened, the divorce shows; unticking deletes it and nulls its columns.
    openFam(TfmFam::ModeEdit, id);
    EXPECT_EQ(fam->edRazvodDate->text(), QStringLiteral("01.02.1990"));
    fam->cbTypeRazvod->setChecked(false);
    ASSERT_TRUE(okFam());
    fam.reset();
    EXPECT_EQ(eventTypes(), QStringLiteral("84"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT DATE_RAZ_ID FROM FAM")).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT PLACE_RAZ_ID FROM FAM")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT IS_RAZVOD FROM FAM")).toInt(), 0);

    // OK without a change writes nothing.
    const int hist = count(QStringLiteral("FAM_HIST"));
    openFam(TfmFam::ModeEdit, id);
    EXPECT_TRUE(okFam());
    EXPECT_EQ(count(QStringLiteral("FAM_HIST")), hist);
}

// A change of the family's note leaves its wedding as it was: no new
// modification time, no history row of the event.
TEST_F(FamilyEditorTest, AnEditBesideTheWeddingLeavesTheWeddingUnstamped)
{
    const int id = storedFamily();
    // An old, fixed time makes any new stamp visible, however quickly the test runs.
    exec(QStringLiteral("UPDATE PERS_EVEN SET MODIFY_DATE = '2001-01-01 00:00:00'"));
    // Both snapshots are taken with the same column list, so that they can be compared row by row.
    const auto before = tableRows(conn(), {QStringLiteral("MODIFY_DATE"), QStringLiteral("ACTION_DATE")});
    openFam(TfmFam::ModeEdit, id);
    fam->edNotes->setPlainText(QStringLiteral("Married in the parish church"));
    fam->fModified = true;
    ASSERT_TRUE(okFam());
    fam.reset();
    EXPECT_EQ(scalar(QStringLiteral("SELECT MODIFY_DATE FROM PERS_EVEN")).toString(), QStringLiteral("2001-01-01 00:00:00"));
    const QStringList changes = rowChanges(before, tableRows(conn(), {QStringLiteral("MODIFY_DATE"), QStringLiteral("ACTION_DATE")}));
    // A change line starts with a sign and the table name, and the text up to the first space is
    // kept. An altered row appears as -FAM and +FAM.
    QStringList tables;
    for (const QString& line : changes)
        tables << line.section(QLatin1Char(' '), 0, 0);
    tables.removeDuplicates();
    // SQLite's key counter follows the new history row.
    tables.removeIf([](const QString& t) { return t.endsWith(QLatin1String("sqlite_sequence")); });
    // Any entry for PERS_EVEN or its history would lengthen this list and fail the test.
    EXPECT_EQ(tables, (QStringList{QStringLiteral("-FAM"), QStringLiteral("+FAM"), QStringLiteral("+FAM_HIST")}))
        << changes.join(QLatin1Char('\n')).toStdString();
}

// A family with one partner, as a file's family with only a husband comes in:
// its wedding is the husband's marriage event with no wife, sharing its date
// and place rows with the family row. A second such family of the same man
// has its wedding in its own row only.
TEST_F(FamilyEditorTest, OnePartnerFamilyShowsKeepsAndSavesItsWedding)
{
    const int date = addTypedDate(13, 5, 1978, QStringLiteral("13.05.1978"));
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) VALUES (1, 1, 'Yorba Linda', "
                        "'Yorba Linda, California')"));
    const int place = static_cast<int>(conn().lastInsertId());
    // The empty QVariant is stored as NULL for the second partner.
    const int famId = addFamily(husband, QVariant());
    // Family and event are given the same date and place keys, which ties this wedding to this
    // family and not just to the man.
    exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ?, PLACE_START_ID = ? WHERE FAM_ID = ?"),
         {{{}, date}, {{}, place}, {{}, famId}});
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID) VALUES (83, ?, NULL, ?, ?)"),
         {{{}, husband}, {{}, date}, {{}, place}});
    const int event = static_cast<int>(conn().lastInsertId());
    // Only role 5 is filled; role 6 stays absent until a wife is chosen.
    exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, 5, ?)"),
         {{{}, event}, {{}, husband}});
    // The second family has a date but no event, so the editor has to take its wedding from the
    // family row.
    const int otherDate = addTypedDate(1, 6, 1985, QStringLiteral("01.06.1985"));
    const int other = addFamily(husband, QVariant());
    exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ? WHERE FAM_ID = ?"), {{{}, otherDate}, {{}, other}});
    // Reads the first wedding afresh at each call, so its state can be compared before and after
    // later saves.
    const auto eventRow = [&] {
        return rows(QStringLiteral("SELECT PERS_ID, PERS_ID2, DATE_ID, PLACE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"),
                    {{{}, event}});
    };

    // The editor shows the family's own wedding; OK without a wife saves.
    openFam(TfmFam::ModeEdit, famId);
    EXPECT_EQ(fam->edFamRegDate->text(), QStringLiteral("13.05.1978"));
    EXPECT_EQ(fam->edFamRegPlace->text(), QStringLiteral("Yorba Linda, California"));
    // The editor must have found the existing event; otherwise the save would add another.
    EXPECT_EQ(fam->fRegEvenId, event);
    fam->edNotes->setPlainText(QStringLiteral("Only the husband is known."));
    ASSERT_TRUE(okFam());
    // The empty second partner must not be marked as a missing value.
    EXPECT_EQ(fam->cbPers2->toolTip(), QString());
    fam.reset();
    auto f = rows(QStringLiteral("SELECT PERS1_ID, PERS2_ID, DATE_START_ID, PLACE_START_ID, NOTES FROM FAM WHERE FAM_ID = ?"),
                  {{{}, famId}});
    EXPECT_EQ(f[0][0].toInt(), husband);
    EXPECT_TRUE(f[0][1].isNull());
    EXPECT_EQ(f[0][2].toInt(), date);
    EXPECT_EQ(f[0][3].toInt(), place);
    EXPECT_EQ(f[0][4].toString(), QStringLiteral("Only the husband is known."));
    EXPECT_EQ(eventTypes(), QStringLiteral("83"));
    EXPECT_EQ(eventRow()[0][2].toInt(), date);

    // The other family of the same man shows its own date, not this wedding.
    openFam(TfmFam::ModeEdit, other);
    EXPECT_EQ(fam->edFamRegDate->text(), QStringLiteral("01.06.1985"));
    EXPECT_EQ(fam->edFamRegPlace->text(), QString());
    // 0 means that no event was matched. Looking up by the husband alone would have brought in the
    // first family's wedding.
    EXPECT_EQ(fam->fRegEvenId, 0);
    fam.reset();

    // A wife chosen: the wedding gains her, keeps its date and place, and no
    // second marriage event appears.
    openFam(TfmFam::ModeEdit, famId);
    EXPECT_FALSE(fam->cbPers1->isEnabled());
    // A partner still missing can be added, although the stored one is locked.
    EXPECT_TRUE(fam->cbPers2->isEnabled());
    fam->cbPers2->setPerson(wife, names[wife]);
    // The test emits the signal itself, after filling the field, as a pick by the user would.
    Q_EMIT fam->cbPers2->personChosen(wife);
    ASSERT_TRUE(okFam());
    fam.reset();
    f = rows(QStringLiteral("SELECT PERS1_ID, PERS2_ID, DATE_START_ID, PLACE_START_ID FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
    EXPECT_EQ(f[0][1].toInt(), wife);
    EXPECT_EQ(f[0][2].toInt(), date);
    EXPECT_EQ(f[0][3].toInt(), place);
    // A second marriage event would make this "83,83".
    EXPECT_EQ(eventTypes(), QStringLiteral("83"));
    // Also kept as the reference for the check after the other family is saved.
    const auto e = eventRow();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0][0].toInt(), husband);
    EXPECT_EQ(e[0][1].toInt(), wife);
    EXPECT_EQ(e[0][2].toInt(), date);
    EXPECT_EQ(e[0][3].toInt(), place);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"), {{{}, date}}).toString(),
              QStringLiteral("13.05.1978"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(EVEN_TYPE_MEM_ID || ':' || PERS_ID) FROM (SELECT * FROM PERS_EVEN_MEM "
                                    "WHERE PERS_EVEN_ID = ? ORDER BY EVEN_TYPE_MEM_ID)"),
                     {{{}, event}})
                  .toString(),
              QStringLiteral("5:%1,6:%2").arg(husband).arg(wife));

    // The other one-partner family saved: a wedding event of its own, the
    // first family's wedding untouched.
    openFam(TfmFam::ModeEdit, other);
    fam->edNotes->setPlainText(QStringLiteral("Second marriage."));
    ASSERT_TRUE(okFam());
    fam.reset();
    // The whole row is compared: saving the other family must not take over or alter this event.
    EXPECT_EQ(eventRow(), e);
    // The new event is found by excluding the first one. It belongs to the same man, has no wife
    // and uses the second family's own date row.
    const auto own = rows(QStringLiteral("SELECT PERS_ID, PERS_ID2, DATE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID <> ?"), {{{}, event}});
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0][0].toInt(), husband);
    EXPECT_TRUE(own[0][1].isNull());
    EXPECT_EQ(own[0][2].toInt(), otherDate);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_START_ID FROM FAM WHERE FAM_ID = ?"), {{{}, other}}).toInt(), otherDate);
}

TEST_F(FamilyEditorTest, FailedSaveRollsBackAndKeepsTheInput)
{
    const int id = storedFamily();
    // The trigger makes the history insert fail during the save. SQLite's ABORT undoes only that
    // statement, so undoing the rest is left to the editor's rollback.
    exec(QStringLiteral("CREATE TRIGGER fail_hist BEFORE INSERT ON FAM_HIST BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    openFam(TfmFam::ModeEdit, id);
    fam->cbType->setCurrentIndex(1);
    fam->edNotes->setPlainText(QStringLiteral("заметка"));
    // Announced before the save, which is expected to end in exactly one error report.
    expectReport();
    EXPECT_FALSE(okFam());
    EXPECT_EQ(reports.size(), 1);
    // The dialog stays open with the new type and note still in it, so the user's input is not
    // lost.
    EXPECT_FALSE(fam->isHidden());
    EXPECT_EQ(fam->cbType->currentIndex(), 1);
    EXPECT_EQ(fam->edNotes->toPlainText(), QStringLiteral("заметка"));
    // The database must show the state before the edit: the old event type, the old family type
    // and no note.
    EXPECT_EQ(eventTypes(), QStringLiteral("83"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPE_ID FROM FAM")).toInt(), 1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT NOTES FROM FAM")).toString().isEmpty());
}

TEST_F(FamilyEditorTest, DuplicateCoupleAsksAndOnlyYesAddsAFamily)
{
    storedFamily();
    // The first family raised no question. The second repeats the couple, so its Yes must be
    // queued beforehand.
    tasks.answer(ui::Button::Yes);
    storedFamily();
    // One fixed creation time for both families makes the detail text predictable; the editor
    // shows it with the day first.
    exec(QStringLiteral("UPDATE FAM SET CREATE_DATE = '2024-03-05 07:08:09'"));
    struct Case {
        ui::Button answer;
        bool closes;
        int families;
    };
    // No and Cancel both leave the dialog open and the count at 2. Yes comes last because it adds
    // the third family.
    const Case cases[] = {{ui::Button::No, false, 2}, {ui::Button::Cancel, false, 2}, {ui::Button::Yes, true, 3}};
    for (const Case& c : cases) {
        openFam(TfmFam::ModeNew);
        fillNew();
        tasks.answer(c.answer);
        EXPECT_EQ(okFam(), c.closes);
        EXPECT_EQ(count(QStringLiteral("FAM")), c.families);
        fam.reset();
    }
    // One question while preparing and three in the loop. Index 1 is the first of the loop, asked
    // while two such families existed, hence the 2 in its text and the two identical lines.
    ASSERT_EQ(tasks.askedTasks().size(), 4u);
    const ui::Task& t = tasks.askedTasks()[1];
    EXPECT_EQ(t.title, QStringLiteral("Duplicate family found"));
    EXPECT_TRUE(t.text.contains(QStringLiteral(" 2 ")));
    // Cancel is the default, so a stray Enter adds no duplicate.
    EXPECT_EQ(t.defaultButton, ui::Button::Cancel);
    EXPECT_EQ(t.buttons, ui::Button::Yes | ui::Button::No | ui::Button::Cancel);
    const QString line = QStringLiteral("● Иванов Иван - Петрова Анна (Create Date 05.03.2024 07:08:09)\n");
    EXPECT_EQ(t.expandedText, line + line);
}

TEST_F(FamilyEditorTest, DocumentLinksUnlinkDeleteAndPickOnce)
{
    const int id = storedFamily();
    // Creates the document folder itself, which the setup only named.
    QDir(mainState().fProjectDocPath).mkpath(QStringLiteral("."));
    const QString file = QDir(mainState().fProjectDocPath).filePath(QStringLiteral("a.txt"));
    {
        // The block closes the file before the editor is asked to delete it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const int doc1 = addDocument(QStringLiteral("Первый"));
    // The full path ties the first document to the file on disk.
    exec(QStringLiteral("UPDATE DOC SET FILE_PATH = ? WHERE DOC_ID = ?"), {{{}, file}, {{}, doc1}});
    const int doc2 = addDocument(QStringLiteral("Второй"));
    exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) VALUES (?, ?)"), {{{}, id}, {{}, doc1}});
    exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) VALUES (?, ?)"), {{{}, id}, {{}, doc2}});

    openFam(TfmFam::ModeEdit, id);
    ASSERT_EQ(fam->documents->dxDoc.size(), 2u);
    // Picking an already linked document adds nothing.
    EXPECT_FALSE(fam->documents->addDocument(doc1));
    EXPECT_EQ(fam->documents->dxDoc.size(), 2u);
    // Unlink the second: only its FAM_DOC row goes.
    fam->documents->setTypeView(1);
    // unlinkCurrent works on the current row, so it is chosen first. Row 1 is the second document
    // linked.
    fam->documents->grdDoc->setCurrentCell(1, 0);
    answer(ui::Button::Yes);
    // With false only the link goes; with true, further down, the document goes as well.
    fam->documents->unlinkCurrent(false);
    ASSERT_TRUE(okFam());
    fam.reset();
    EXPECT_EQ(count(QStringLiteral("FAM_DOC")), 1);
    // Both documents must survive, since only a link was removed.
    EXPECT_EQ(count(QStringLiteral("DOC")), 2);

    // Delete the first: DOC row and its file go after the commit.
    openFam(TfmFam::ModeEdit, id);
    fam->documents->setTypeView(1);
    // One link is left, so the first document is at row 0.
    fam->documents->grdDoc->setCurrentCell(0, 0);
    answer(ui::Button::Yes);
    fam->documents->unlinkCurrent(true);
    ASSERT_TRUE(okFam());
    EXPECT_EQ(count(QStringLiteral("FAM_DOC")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE DOC_ID = ?"), {{{}, doc1}}).toInt(), 0);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(FamilyEditorTest, ShowFamReturnsTheNewId)
{
    // The dialog is filled and accepted without being shown, as only the function's return values
    // matter here.
    modals.push([this](QDialog& d) {
        auto& f = static_cast<TfmFam&>(d);
        f.cbPers1->setPerson(husband, names[husband]);
        f.cbPers2->setPerson(wife, names[wife]);
        f.cbType->setCurrentIndex(0);
        f.accept();
        return f.result();
    });
    // Starts at -1 so that the id compared below must have been set by the call.
    int famId = -1;
    EXPECT_TRUE(ShowFam(0, famId));
    EXPECT_EQ(famId, scalar(QStringLiteral("SELECT FAM_ID FROM FAM")).toInt());
    // A cancelled edit must return false and leave the caller's id as it was.
    modals.push([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    int same = famId;
    EXPECT_FALSE(ShowFam(1, same));
    EXPECT_EQ(same, famId);
}

} // namespace
} // namespace kl::test
