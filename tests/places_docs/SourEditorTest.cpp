// The source and repository editors and their delete routines.
#include "PlaceFixture.h"

#include "common/strings/UIStrings.h"
#include "database/PersonEvents.h"
#include "places_docs/sources/SourRecords.h"
#include "places_docs/sources/TfmRepo.h"
#include "places_docs/sources/TfmSour.h"
#include "support/Screenshot.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace kl;

namespace {

// Drives the source and repository editors as a user would, and the two delete routines directly,
// then reads the tables back to see what was stored. A test inserts rows through source() and
// repo(), opens a dialog on one with openSour() or openRepo(), works its public controls and
// clicks OK. The dialogs are shown without a modal loop, so the test keeps control after the click
// and can check whether the window stayed open. The fixture owns one dialog of each kind, and
// opening another of that kind destroys the previous one.
class SourTest : public test::PlaceTest {
public:
    void SetUp() override
    {
        PlaceTest::SetUp();
        LoadDictionaries();
    }
    // The type is a QVariant so a test can store text such as "7" or a plain integer in
    // MEDIA_TYPE. Leaving repo out passes an invalid QVariant for REPO_ID. The row goes in by SQL,
    // so this helper itself writes no history row.
    int source(const QString& name, const QVariant& type, const QVariant& repo = {})
    {
        exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE, REPO_ID) VALUES (?, ?, ?)"), {{{}, name}, {{}, type}, {{}, repo}});
        // The id has to be read before another insert on this connection replaces it.
        return static_cast<int>(conn().lastInsertId());
    }
    int repo(const QString& name)
    {
        exec(QStringLiteral("INSERT INTO REPO (REPO_NAME) VALUES (?)"), {{{}, name}});
        return static_cast<int>(conn().lastInsertId());
    }
    // ModeNew ignores the id; other modes need the id of an existing row. The returned reference
    // is good until the next openSour(), which destroys that dialog, so a test must copy what it
    // needs, such as fSourId, beforehand.
    TfmSour& openSour(int mode, int id = -1)
    {
        sour = std::make_unique<TfmSour>();
        if (mode == RecordEditor::ModeNew)
            sour->PrepareNewSour();
        else
            sour->LoadSour(id, mode);
        // isVisible() on a child is true only when its window is shown too, so without this the
        // visibility checks would read false for the parts that ought to appear.
        sour->show();
        return *sour;
    }
    // A negative id asks for a new repository, any other is loaded for editing. As with
    // openSour(), a second call leaves the earlier reference dangling.
    TfmRepo& openRepo(int id = -1)
    {
        repoEditor = std::make_unique<TfmRepo>();
        if (id < 0)
            repoEditor->PrepareNewRepo();
        else
            repoEditor->LoadRepo(id);
        repoEditor->show();
        return *repoEditor;
    }
    // Tells whether the form row holding a field is shown. The field must belong to some form
    // layout of its window, because the answer comes from that layout and not from the field
    // itself.
    static bool rowShown(QWidget* field)
    {
        auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
        // The parent's own layout need not be the form that holds the field, since forms can be
        // nested inside other layouts. The search covers the whole window, and indexOf() gives -1
        // for a form without the field, so the form that really contains it replaces the first
        // guess.
        for (auto* f : field->window()->findChildren<QFormLayout*>())
            if (f->indexOf(field) >= 0)
                form = f;
        return form->isRowVisible(field);
    }
    // Both dialogs belong to the fixture and are destroyed with it, before its PlaceTest base.
    std::unique_ptr<TfmSour> sour;
    std::unique_ptr<TfmRepo> repoEditor;
};

} // namespace

TEST_F(SourTest, TypeCodesShowTheirParts)
{
    // Codes 0, 1 and 2 select the combo item of the same number. Other values fall to item 3, so
    // "7" and a word both open like "3", with the book group, link and author hidden.
    struct {
        const char* mediaType;
        int item;
        bool book, link, author;
    } cases[] = {
        {"0", 0, true, true, false}, {"1", 1, false, true, false}, {"2", 2, false, false, true},
        {"3", 3, false, false, false}, {"7", 3, false, false, false}, {"Документ", 3, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mediaType);
        // The name repeats on each pass; the editor is opened by id, so equal names do not matter.
        const int id = source(QStringLiteral("Книга"), QString::fromUtf8(c.mediaType));
        TfmSour& e = openSour(RecordEditor::ModeEdit, id);
        EXPECT_EQ(e.cbSourType->currentIndex(), c.item);
        EXPECT_EQ(e.lcSourGroup1->isVisible(), c.book);
        EXPECT_EQ(rowShown(e.edLink), c.link);
        EXPECT_EQ(rowShown(e.edAuthor), c.author);
        // Filling the controls from the record, including the type change that shows and hides
        // parts, must not count as an edit.
        EXPECT_FALSE(e.fModified);
    }
}

TEST_F(SourTest, CaptionsByMode)
{
    const int id = source(QStringLiteral("Книга"), QStringLiteral("0"));
    // openSour() puts the new dialog into sour, so the next two checks look at this same window.
    EXPECT_EQ(openSour(RecordEditor::ModeNew).windowTitle(), QStringLiteral("New Source"));
    // A new source starts with no type chosen, not with the first one, which lets OK insist on a
    // choice.
    EXPECT_EQ(sour->cbSourType->currentIndex(), -1);
    EXPECT_FALSE(sour->lcSourGroup1->isVisible());
    EXPECT_EQ(openSour(RecordEditor::ModeEdit, id).windowTitle(), QStringLiteral("Source Editing, [%1]").arg(id));
    TfmSour& view = openSour(RecordEditor::ModeView, id);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("View source, [%1]").arg(id));
    EXPECT_TRUE(view.edSourName->isReadOnly());
    EXPECT_TRUE(view.edNotes->isReadOnly());
    EXPECT_FALSE(view.cbSourType->isEnabled());
    EXPECT_FALSE(view.bnOk->isEnabled());
    // The picture's menu button goes away in view mode, since its commands would change the
    // record.
    EXPECT_FALSE(view.gbFoto->findChild<QToolButton*>(QStringLiteral("gbFotoMenu"))->isVisible());
}

TEST_F(SourTest, RequiredNameThenTypeAndQuietCancel)
{
    TfmSour& e = openSour(RecordEditor::ModeNew);
    // With both name and type missing, the name is reported alone. The type is marked later, once
    // the name passes, so the user is led through one field at a time.
    e.bnOk->click();
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.edSourName->property("klRequired").toBool());
    EXPECT_EQ(e.edSourName->toolTip(), QStringLiteral("Please enter a value"));
    EXPECT_FALSE(e.cbSourType->property("klRequired").toBool());
    // A name of blanks alone counts as missing, so the check cannot be a plain test for empty
    // text.
    e.edSourName->setText(QStringLiteral("   "));
    e.bnOk->click();
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.edSourName->property("klRequired").toBool());
    e.edSourName->setText(QStringLiteral("Ревизская сказка"));
    e.bnOk->click();
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.cbSourType->property("klRequired").toBool());
    // Three refused OK clicks have written nothing.
    EXPECT_EQ(count(QStringLiteral("SOUR")), 0);

    // An untouched new source closes on Cancel without a question.
    TfmSour& fresh = openSour(RecordEditor::ModeNew);
    // Opening the second dialog destroyed the first, so e must not be used from here on.
    fresh.bnCancel->click();
    EXPECT_FALSE(fresh.isVisible());
    // The list is not cleared in this test, so this also shows that the refused OK clicks marked
    // their fields without a message box.
    EXPECT_TRUE(messages.asked().empty());
}

TEST_F(SourTest, ImportedSourceKeepsEveryColumnAfterANotesChange)
{
    const int archive = repo(QStringLiteral("ГАТО"));
    // Type 3 hides the book group, the link and the author, yet those columns are filled here.
    // Saving must carry over values the user cannot see instead of blanking them.
    exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE, AGNC, ABBR, AUTH, PUBL, CALL_NUMBER, LINK, REPO_ID) VALUES "
                        "('Перепись 1897', '3', 'Росархив', 'ПВП', 'Тройницкий', 'ЦСК', 'Ф.1 Оп.2', 'www.example.org', ?)"),
         {{{}, archive}});
    const int id = static_cast<int>(conn().lastInsertId());
    // NOTES is left out because it is the one column the test changes. Comparing with a snapshot
    // rather than with literals also covers IMAGE_FOTO, which starts as NULL and must stay so.
    const QString columns = QStringLiteral("SELECT SOUR_NAME, MEDIA_TYPE, AGNC, ABBR, AUTH, PUBL, CALL_NUMBER, LINK, REPO_ID, IMAGE_FOTO "
                                           "FROM SOUR WHERE SOUR_ID = ?");
    const auto before = rows(columns, {{{}, id}});
    TfmSour& e = openSour(RecordEditor::ModeEdit, id);
    e.edNotes->setPlainText(QStringLiteral("Выписка из переписи"));
    e.bnOk->click();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(rows(columns, {{{}, id}}), before);
    // An edit leaves one history row with action 1; a new source gets action 0, as the next test
    // shows.
    EXPECT_EQ(rows(QStringLiteral("SELECT ACTION_ID FROM SOUR_HIST WHERE SOUR_ID = ?"), {{{}, id}}),
              (std::vector<std::vector<QVariant>>{{QVariant(1)}}));
}

TEST_F(SourTest, BookToStoryKeepsBookValuesAndTheAuthor)
{
    TfmSour& e = openSour(RecordEditor::ModeNew);
    e.edSourName->setText(QStringLiteral("Семейная хроника"));
    e.cbSourType->setCurrentIndex(0);
    e.edAbbr->setText(QStringLiteral("СХ"));
    e.edPubl->setText(QStringLiteral("Тула, 1912"));
    // The apostrophe would end a string literal if the value were pasted into the SQL text, so the
    // name also checks that it reaches the table intact.
    e.edAuth->setText(QStringLiteral("О'Брайен"));
    // Moving from book to type 2 shows a different author control. The text typed in edAuth has to
    // appear in edAuthor, because both stand for the one AUTH column.
    e.cbSourType->setCurrentIndex(2);
    EXPECT_EQ(e.edAuthor->text(), QStringLiteral("О'Брайен"));
    e.bnOk->click();
    const auto r = rows(QStringLiteral("SELECT MEDIA_TYPE, ABBR, PUBL, AUTH, REPO_ID, IMAGE_FOTO, LINK FROM SOUR"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].toString(), QStringLiteral("2"));
    // The abbreviation and publication were typed while the source was a book. They are stored
    // although type 2 hides the book group.
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("СХ"));
    EXPECT_EQ(r[0][2].toString(), QStringLiteral("Тула, 1912"));
    EXPECT_EQ(r[0][3].toString(), QStringLiteral("О'Брайен"));
    // The unset repository and picture are stored as NULL, whereas an untouched text such as LINK
    // becomes an empty string. The two checks on LINK are both needed, since toString() gives
    // empty text for NULL as well.
    EXPECT_TRUE(r[0][4].isNull());
    EXPECT_TRUE(r[0][5].isNull());
    EXPECT_EQ(r[0][6].toString(), QString()); // written empty, not null
    EXPECT_FALSE(r[0][6].isNull());
    EXPECT_EQ(rows(QStringLiteral("SELECT ACTION_ID FROM SOUR_HIST")), (std::vector<std::vector<QVariant>>{{QVariant(0)}}));
}

TEST_F(SourTest, RepositoryAndPicture)
{
    const int archive = repo(QStringLiteral("ЦГИА"));
    TfmSour& e = openSour(RecordEditor::ModeNew);
    e.edSourName->setText(QStringLiteral("Метрическая книга"));
    e.cbSourType->setCurrentIndex(0);
    // Combo positions depend on what the list holds, so the repository is found by the id kept as
    // item data.
    e.cbRepo->setCurrentIndex(e.cbRepo->findData(archive));
    QImage wide(1200, 800, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    e.setPicture(wide);
    e.bnOk->click();
    // After a successful save of a new source the editor holds the id of the inserted row. It is
    // copied here because the next openSour() destroys e.
    const int id = e.fSourId;
    const auto r = rows(QStringLiteral("SELECT REPO_ID, IMAGE_FOTO FROM SOUR WHERE SOUR_ID = ?"), {{{}, id}});
    EXPECT_EQ(r[0][0].toInt(), archive);
    // The picture is scaled down with its proportions kept: the width becomes 400 and the height
    // 800 * 400 / 1200 = 266.67, cut to 266.
    EXPECT_EQ(QImage::fromData(r[0][1].toByteArray()).size(), QSize(400, 266));

    // Cut takes the picture away: NULL; the empty repository entry stores NULL.
    TfmSour& again = openSour(RecordEditor::ModeEdit, id);
    EXPECT_EQ(again.cbRepo->currentData().toInt(), archive);
    auto* cut = again.gbFoto->findChild<QAction*>(QStringLiteral("cut"));
    // An ASSERT, because the next line dereferences the action.
    ASSERT_NE(cut, nullptr);
    cut->trigger();
    // Entry 0 of the list is the empty one, so choosing it detaches the source from its
    // repository.
    again.cbRepo->setCurrentIndex(0);
    again.bnOk->click();
    const auto after = rows(QStringLiteral("SELECT REPO_ID, IMAGE_FOTO FROM SOUR WHERE SOUR_ID = ?"), {{{}, id}});
    EXPECT_TRUE(after[0][0].isNull());
    EXPECT_TRUE(after[0][1].isNull());
}

TEST_F(SourTest, FailedInsertLeavesNoRowAndTheDialogOpen)
{
    // The trigger makes the history insert fail. In SQLite, ABORT undoes just the failing
    // statement, so a SOUR row inserted earlier in the same save disappears only if the editor
    // rolls the whole save back.
    exec(QStringLiteral("CREATE TRIGGER fail_hist BEFORE INSERT ON SOUR_HIST BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    TfmSour& e = openSour(RecordEditor::ModeNew);
    e.edSourName->setText(QStringLiteral("Сайт"));
    e.cbSourType->setCurrentIndex(1);
    // The fixture has to be told that an error report is coming before the click that causes it.
    expectReport();
    e.bnOk->click();
    // The dialog stays open after the failure, so what the user typed is not lost.
    EXPECT_TRUE(e.isVisible());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("disk full")));
    EXPECT_EQ(count(QStringLiteral("SOUR")), 0);
}

TEST_F(SourTest, DeleteSourRefusesWhileCited)
{
    // One row for each link table that can cite a source, with its owner column and expected
    // warning. Citations of a person and of a person's name share sWarnSour6. A new link table
    // needs a case here.
    struct {
        const char* table;
        const char* owner;
        LocRes warning;
    } cases[] = {
        {"DOC_SOUR", "DOC_ID", LocRes::sWarnSour1},       {"FAM_SOUR", "FAM_ID", LocRes::sWarnSour3},
        {"PERS_EVEN_SOUR", "PERS_EVEN_ID", LocRes::sWarnSour4}, {"PERS_FACT_SOUR", "PERS_FACT_ID", LocRes::sWarnSour5},
        {"PERS_SOUR", "PERS_ID", LocRes::sWarnSour6},     {"PLACE_SOUR", "PLACE_ID", LocRes::sWarnSour7},
        {"PERS_NAME_SOUR", "PERS_NAME_ID", LocRes::sWarnSour6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const int id = source(QStringLiteral("Книга"), QStringLiteral("0"));
        // The citing row names owner 1 without this test creating one; the link row by itself is
        // enough to block the deletion.
        exec(QStringLiteral("INSERT INTO %1 (%2, SOUR_ID) VALUES (1, ?)").arg(QLatin1String(c.table), QLatin1String(c.owner)), {{{}, id}});
        // Earlier cases have left their warnings in the list, so it is emptied to make asked()[0]
        // this case's own. The answer is queued before the call because the box is answered while
        // DeleteSour() runs.
        messages.clearAsked();
        messages.answer(ui::Button::Ok);
        EXPECT_FALSE(DeleteSour(id));
        ASSERT_EQ(messages.asked().size(), 1u);
        EXPECT_EQ(messages.asked()[0].caption, QStringLiteral("Warning"));
        EXPECT_EQ(messages.asked()[0].text, GetUIString(c.warning));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SOUR WHERE SOUR_ID = ?"), {{{}, id}}).toInt(), 1);
    }
    // A place and a document: the documents are named first.
    const int both = source(QStringLiteral("Архив"), QStringLiteral("0"));
    // The place link is inserted before the document link, so the warning cannot simply follow the
    // order of insertion.
    exec(QStringLiteral("INSERT INTO PLACE_SOUR (PLACE_ID, SOUR_ID) VALUES (1, ?)"), {{{}, both}});
    exec(QStringLiteral("INSERT INTO DOC_SOUR (DOC_ID, SOUR_ID) VALUES (1, ?)"), {{{}, both}});
    messages.clearAsked();
    messages.answer(ui::Button::Ok);
    EXPECT_FALSE(DeleteSour(both));
    EXPECT_EQ(messages.asked().back().text, QStringLiteral("This source can not be deleted because it is already used in the documents."));
}

TEST_F(SourTest, DeleteSourRemovesAnUncitedSourceAndItsHistory)
{
    const int id = source(QStringLiteral("Книга"), QStringLiteral("0"));
    // A second source with its own history shows that both deletions are limited to the given id.
    const int other = source(QStringLiteral("Другая"), QStringLiteral("0"));
    exec(QStringLiteral("INSERT INTO SOUR_HIST (SOUR_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now()), (?, 0, now())"),
         {{{}, id}, {{}, other}});
    EXPECT_TRUE(DeleteSour(id));
    // DeleteSour() does not ask for confirmation itself. A caller that wants one must ask before
    // calling it.
    EXPECT_TRUE(messages.asked().empty());
    EXPECT_EQ(rows(QStringLiteral("SELECT SOUR_ID FROM SOUR")), (std::vector<std::vector<QVariant>>{{QVariant(other)}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT SOUR_ID FROM SOUR_HIST")), (std::vector<std::vector<QVariant>>{{QVariant(other)}}));
}

TEST_F(SourTest, RepositoryWithOnlyANameStoresEmptyTextsAndBlankPhones)
{
    TfmRepo& e = openRepo();
    EXPECT_EQ(e.windowTitle(), GetUIString(LocRes::sNewRepo));
    // OK without a name is refused and marks the field, as in the source editor.
    e.bnOk->click();
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.edName->property("klRequired").toBool());
    e.edName->setText(QStringLiteral("Государственный архив Тульской области"));
    e.bnOk->click();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    const auto r = rows(QStringLiteral("SELECT ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, PHONE3, PHONE1_NOTE, EMAIL, WEB1, "
                                       "WEB2_NOTE, NOTES, IMAGE_FOTO FROM REPO"));
    ASSERT_EQ(r.size(), 1u);
    // The indexes follow the SELECT list: 0 to 4 are the address parts, 8 the first phone's note,
    // 9 to 11 the mail and web columns, 12 the notes. All must be empty text and not NULL.
    for (int i : {0, 1, 2, 3, 4, 8, 9, 10, 11, 12}) {
        EXPECT_FALSE(r[0][i].isNull()) << i;
        EXPECT_EQ(r[0][i].toString(), QString()) << i;
    }
    // Phones differ from the other texts: an unfilled one is stored as its blank shape, three
    // places in brackets, three more, a dash and four, 13 characters in all.
    for (int i : {5, 6, 7})
        EXPECT_EQ(r[0][i].toString(), QStringLiteral("(   )   -    "));
    EXPECT_TRUE(r[0][13].isNull());
    EXPECT_EQ(count(QStringLiteral("REPO_HIST")), 1);
}

TEST_F(SourTest, PhonesKeepTheirShape)
{
    // Typing from position 0 skips the bracket, so the first three digits fill the area code.
    // Position 5 is just past the closing bracket, so seven digits fill the rest and the code
    // stays as three blanks.
    struct {
        const char* typed;
        int at; // cursor position before typing
        const char* stored;
    } cases[] = {
        {"4951234567", 0, "(495)123-4567"},
        {"1234567", 5, "(   )123-4567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TfmRepo& e = openRepo();
        e.edName->setText(QStringLiteral("Архив"));
        e.edPhone1->setFocus();
        // The cursor is placed after the focus, so that gaining focus cannot move it away from the
        // wanted position.
        e.edPhone1->setCursorPosition(c.at);
        QTest::keyClicks(e.edPhone1, QString::fromLatin1(c.typed));
        e.bnOk->click();
        // Copied before openRepo(id) below destroys e.
        const int id = e.fRepoId;
        EXPECT_EQ(scalar(QStringLiteral("SELECT PHONE1 FROM REPO WHERE REPO_ID = ?"), {{{}, id}}).toString(), QString::fromLatin1(c.stored));
        TfmRepo& again = openRepo(id);
        // Loading the stored number must give it back with its blanks in place, or a later save
        // would shift the digits.
        EXPECT_EQ(storedPhone(again.edPhone1), QString::fromLatin1(c.stored));
    }
    // An imported phone survives a note edit byte for byte; the third note alone saves.
    exec(QStringLiteral("INSERT INTO REPO (REPO_NAME, PHONE1, PHONE3_NOTE) VALUES ('Библиотека', '+7 (495) 123-45-67', 'старый')"));
    const int imported = static_cast<int>(conn().lastInsertId());
    TfmRepo& e = openRepo(imported);
    // This number has 18 characters and does not fit the 13-character shape, so the field has to
    // show it as it came instead of forcing it into that shape.
    EXPECT_EQ(e.edPhone1->text(), QStringLiteral("+7 (495) 123-45-67"));
    // Showing such a number must not mark the record as changed either.
    EXPECT_FALSE(e.fModified);
    e.edPhoneNote3->setText(QStringLiteral("приёмная"));
    e.bnOk->click();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    const auto r = rows(QStringLiteral("SELECT PHONE1, PHONE3_NOTE FROM REPO WHERE REPO_ID = ?"), {{{}, imported}});
    EXPECT_EQ(r[0][0].toString(), QStringLiteral("+7 (495) 123-45-67"));
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("приёмная"));
}

TEST_F(SourTest, RepositoryNameIsLimited)
{
    TfmRepo& e = openRepo();
    e.edName->setFocus();
    // The 91st key press is dropped, which leaves 90 characters.
    QTest::keyClicks(e.edName, QString(91, QLatin1Char('x')));
    EXPECT_EQ(e.edName->text().size(), 90);
    e.edName->setText(QStringLiteral("    "));
    e.bnOk->click();
    EXPECT_TRUE(e.isVisible());
}

TEST_F(SourTest, DeleteRepoRefusesUntilItsLastSourceMoves)
{
    const int archive = repo(QStringLiteral("ГАТО"));
    const int other = repo(QStringLiteral("РГИА"));
    // repo() writes no history, so this is the one REPO_HIST row in the test.
    exec(QStringLiteral("INSERT INTO REPO_HIST (REPO_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {{{}, archive}});
    const int s = source(QStringLiteral("Метрическая книга"), QStringLiteral("0"), archive);
    messages.answer(ui::Button::Ok);
    EXPECT_FALSE(DeleteRepo(archive));
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("This repository can not be deleted because it is already being used in the sources."));
    EXPECT_EQ(messages.asked()[0].caption, QStringLiteral("Warning"));
    // Moving the single source to the other repository frees the first one; the same call then
    // succeeds.
    exec(QStringLiteral("UPDATE SOUR SET REPO_ID = ? WHERE SOUR_ID = ?"), {{{}, other}, {{}, s}});
    EXPECT_TRUE(DeleteRepo(archive));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM REPO WHERE REPO_ID = ?"), {{{}, archive}}).toInt(), 0);
    // The history row is still there after its repository has gone. This differs from
    // DeleteSour(), which removes the source's history too.
    EXPECT_EQ(count(QStringLiteral("REPO_HIST")), 1);
}

TEST_F(SourTest, Screenshots)
{
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    const int archive = repo(QStringLiteral("Государственный архив Тульской области"));
    repo(QStringLiteral("Российский государственный исторический архив"));
    QImage cover(300, 420, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before anything is drawn on it.
    cover.fill(QColor(0x8b, 0x5a, 0x2b));
    {
        // The inner scope ends the painter before the image is handed to the editor. The frame
        // leaves a 20-pixel margin on each side: 300 - 20 - 260 and 420 - 20 - 380.
        QPainter p(&cover);
        p.setPen(QColor(0xf0, 0xe0, 0xc0));
        p.drawRect(20, 20, 260, 380);
        p.setFont(QFont(QStringLiteral("Serif"), 18));
        p.drawText(QRect(20, 120, 260, 120), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Метрическая книга\n1897"));
    }
    exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE, ABBR, AGNC, AUTH, PUBL, CALL_NUMBER, LINK, REPO_ID, NOTES) VALUES "
                        "('Метрическая книга Успенской церкви села Дедилово', '0', 'МК Успенской церкви', 'Тульская духовная консистория', "
                        "'причт Успенской церкви', 'рукопись', 'Ф. 1603, оп. 1, д. 412', 'https://archive.example.org/f1603', ?, "
                        "'Записи о рождении, браке и смерти за 1897 год.')"),
         {{{}, archive}});
    const int id = static_cast<int>(conn().lastInsertId());
    TfmSour& s = openSour(RecordEditor::ModeEdit, id);
    s.setPicture(cover);
    // Pending layout and paint events are handled first, so the grab shows the finished window.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.grab().save(folder + QStringLiteral("/source-editor.png")));

    exec(QStringLiteral("INSERT INTO REPO (REPO_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE1_NOTE, PHONE2, EMAIL, WEB1, "
                        "WEB1_NOTE, NOTES) VALUES ('Государственный архив Тульской области', 'ул. Менделеевская, 3', 'Тула', "
                        "'Тульская область', '300041', 'Россия', '(487)231-2345', 'читальный зал', '(   )   -    ', "
                        "'archive@example.org', 'https://archive.example.org', 'сайт архива', "
                        "'Метрические книги церквей Тульской губернии с 1780 года.')"));
    // This repository has the same name as one inserted above, so it is opened by the id of the
    // last insert and not looked up by name.
    TfmRepo& r = openRepo(static_cast<int>(conn().lastInsertId()));
    r.setPicture(cover);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.grab().save(folder + QStringLiteral("/repository-editor.png")));
}

// A source and a repository read from another program's file show the lines
// kept from it under "Other data from the file"; one without shows no group.
TEST_F(SourTest, OtherDataFromTheFileShownReadOnly)
{
    // Source and repository ids come from separate tables and can be equal, so the kept lines are
    // tied to a record by REC_KIND together with REC_ID.
    const int archive = repo(QStringLiteral("Kentucky Historical Society"));
    const int book = source(QStringLiteral("Fayette County marriage book B"), 1, archive);
    const int bare = source(QStringLiteral("Family Bible"), 1);
    // As the import keeps them (a RootsMagic-style source and repository).
    exec(QStringLiteral("INSERT INTO GEDCOM_LINES (REC_KIND, REC_ID, HOLDER, ORD, LINES) VALUES "
                        "('SOUR', ?, '', 3, '1 _SUBQ Fayette marriages\n2 _BIBL Fayette County Clerk. Marriage book B.'), "
                        "('SOUR', ?, 'REPO:1', 1, '2 CALN MF 7741\n3 MEDI Microfilm'), "
                        "('REPO', ?, '', 2, '1 _MAIL reference@history.ky.gov')"),
         {{{}, book}, {{}, book}, {{}, archive}});
    TfmSour& s = openSour(RecordEditor::ModeEdit, book);
    auto* group = s.findChild<QGroupBox*>(QStringLiteral("gbFileLines"));
    ASSERT_TRUE(group);
    // isVisibleTo() asks whether the group would show along with the dialog, and so tells a hidden
    // group from a hidden window.
    EXPECT_TRUE(group->isVisibleTo(&s));
    EXPECT_EQ(group->title(), QStringLiteral("Other data from the file"));
    auto* text = group->findChild<QPlainTextEdit*>(QStringLiteral("edFileLines"));
    EXPECT_TRUE(text->isReadOnly());
    // The record's own lines come first, although their ORD is 3 and the other row's is 1. Lines
    // with a holder follow after a blank line under a heading, 'REPO:1' giving REPO. Indentation
    // is two spaces for each level above 1, so level 3 gets four.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("1 _SUBQ Fayette marriages\n  2 _BIBL Fayette County Clerk. Marriage book B.\n\n"
                                                  "REPO\n  2 CALN MF 7741\n    3 MEDI Microfilm"));
    s.resize(860, 640);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::saveScreenshot(&s, QStringLiteral("source-editor-file-lines")));
    // The group exists even when there is nothing to show and is merely hidden. C++17 evaluates
    // openSour() before the argument, so sour.get() is the new dialog. From here s is dangling.
    EXPECT_FALSE(openSour(RecordEditor::ModeEdit, bare).findChild<QGroupBox*>(QStringLiteral("gbFileLines"))->isVisibleTo(sour.get()));

    TfmRepo& r = openRepo(archive);
    auto* repoGroup = r.findChild<QGroupBox*>(QStringLiteral("gbFileLines"));
    ASSERT_TRUE(repoGroup);
    EXPECT_TRUE(repoGroup->isVisibleTo(&r));
    EXPECT_EQ(repoGroup->findChild<QPlainTextEdit*>(QStringLiteral("edFileLines"))->toPlainText(),
              QStringLiteral("1 _MAIL reference@history.ky.gov"));
    // The repository just made has no kept lines, so its group is hidden; repoEditor.get() is
    // likewise read after the dialog has been replaced.
    EXPECT_FALSE(openRepo(repo(QStringLiteral("County clerk"))).findChild<QGroupBox*>(QStringLiteral("gbFileLines"))->isVisibleTo(repoEditor.get()));
}
