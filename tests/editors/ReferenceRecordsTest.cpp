/*
 * Checks, against a project database, the guarded deletes of the reference tables and the editors
 * for rewards, cemeteries, churches, family lines and research tasks. Delete tests queue the
 * answer, call the delete function, then look at the boxes asked and the rows left. Editor tests
 * call open(), fill the widgets, press ok() and read the row back, often opening it again. Each
 * open() replaces the editor held in `ed`, so earlier references die with it. Some fixtures change
 * process-wide settings such as the locale, the clock or place lookups, and restore them in
 * TearDown.
 */
#include "ReferenceEditorFixture.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/PersonEvents.h"
#include "editors/PlaceFieldController.h"
#include "editors/ReferenceRecords.h"
#include "editors/reference/TfmCemetery.h"
#include "editors/reference/TfmChurch.h"
#include "editors/reference/TfmDynasty.h"
#include "editors/reference/TfmTask.h"
#include "editors/PersonChoiceEdit.h"
#include "common/dates/DateClock.h"
#include "common/dates/TcxDateEditM.h"
#include "editors/reference/TfmReward.h"
#include "common/places/TcxPlaceEditM.h"
#include "platform/settings/Registry.h"
#include "support/ProjectFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <QBuffer>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace kl::test {

// ---- guarded deletes of the reference records ----

class ReferenceDeleteTest : public RelationTest {
public:
    // An event value of a dictionary field holding `value`; returns its key.
    int useInEvent(int dictId, int value)
    {
        // A value holds only a number; its field says which dictionary the number belongs to. So a
        // field for `dictId` is added first, and the value of event 1 then points at that field.
        exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, DICT_ID) VALUES (1, 'DICT', 'f', 9, ?)"),
             {{{}, dictId}});
        // The largest key is taken as the row just inserted, which holds as long as new keys grow.
        const int field = scalar(QStringLiteral("SELECT MAX(EVEN_TYPE_FIELD_ID) FROM EVEN_TYPE_FIELD")).toInt();
        exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (1, ?, ?)"),
             {{{}, field}, {{}, value}});
        return scalar(QStringLiteral("SELECT MAX(PERS_EVEN_VAL_ID) FROM PERS_EVEN_VALUE")).toInt();
    }
    // last_insert_rowid() belongs to the connection and changes with its next insert, so the key
    // is read straight after the statement.
    int insert(const QString& sql)
    {
        exec(sql);
        return scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    }
    // SQLite's running count of rows inserted, updated or deleted on this connection. The same
    // number before and after a call shows that the call changed no row through it.
    int totalChanges() { return scalar(QStringLiteral("SELECT total_changes()")).toInt(); }
};

// One kind of record that event values can refer to: how to insert it, where its row lives, and
// which delete function and warning go with it.
struct DictGuardCase {
    const char* name;
    const char* insertSql;
    const char* table;
    const char* key;
    // The dictionary under which event values refer to this kind of record.
    int dictId;
    LocRes warning; // the English text is the one users are shown
    bool (*del)(int);
};

// Each record is used twice: under its own dictionary, and as the same number under another one.
// The delete must be refused while the first use exists and succeed once it is gone, although the
// second is still there.
TEST_F(ReferenceDeleteTest, RecordsUsedByEventValuesAreKeptUntilTheValueGoes)
{
    const DictGuardCase cases[] = {
        {"reward", "INSERT INTO REWARD (REWARD_NAME) VALUES ('Order of Glory')", "REWARD", "REWARD_ID", 1, LocRes::sWarnReward, DeleteReward},
        {"church", "INSERT INTO CHURCH (CHURCH_NAME) VALUES ('St. Nicholas')", "CHURCH", "CHURCH_ID", 8, LocRes::sWarnChurch1, DeleteChurch},
        {"cemetery", "INSERT INTO CEMETERY (CEMETERY_NAME) VALUES ('Vvedenskoye')", "CEMETERY", "CEMETERY_ID", 4, LocRes::sWarnCemet1,
         DeleteCemetery},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = insert(QString::fromLatin1(c.insertSql));
        const QString rowSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(c.table), QLatin1String(c.key));
        // The same number under another dictionary does not hold the record.
        const int other = useInEvent(c.dictId == 1 ? 2 : 1, id);
        // This is the use that holds the record. For the church, dictionary 8 holds it, while the
        // value just added under dictionary 1 does not; for the reward, which is dictionary 1
        // itself, the other one is 2.
        const int used = useInEvent(c.dictId, id);
        messages.clearAsked();
        // Counted after the inserts, so only the refused delete could make a difference.
        const int before = totalChanges();
        answer(ui::Button::Ok);
        EXPECT_FALSE(c.del(id));
        EXPECT_EQ(totalChanges(), before);
        ASSERT_EQ(messages.asked().size(), 1u);
        EXPECT_EQ(messages.asked()[0].text, GetUIString(c.warning));
        EXPECT_EQ(messages.asked()[0].caption, GetUIString(LocRes::sWarning));
        EXPECT_EQ(scalar(rowSql, {{{}, id}}).toInt(), 1);

        exec(QStringLiteral("DELETE FROM PERS_EVEN_VALUE WHERE PERS_EVEN_VAL_ID = ?"), {{{}, used}});
        messages.clearAsked();
        // No answer is queued here: the delete functions ask for no confirmation of their own, and
        // the empty list below confirms it.
        EXPECT_TRUE(c.del(id));
        EXPECT_TRUE(messages.asked().empty());
        EXPECT_EQ(scalar(rowSql, {{{}, id}}).toInt(), 0);
        // Removes the value under the other dictionary too, so the next case starts without it.
        exec(QStringLiteral("DELETE FROM PERS_EVEN_VALUE WHERE PERS_EVEN_VAL_ID = ?"), {{{}, other}});
    }
}

// The other tests compare with GetUIString and would pass with any wording. These literals pin the
// English text itself.
TEST_F(ReferenceDeleteTest, EnglishWarningsReadAsUsersAreTold)
{
    EXPECT_EQ(GetUIString(LocRes::sWarnReward), QStringLiteral("This reward cannot be deleted because it is already used in created events"));
    EXPECT_EQ(GetUIString(LocRes::sWarnChurch1), QStringLiteral("This temple cannot be deleted because it is already used in created events"));
    EXPECT_EQ(GetUIString(LocRes::sWarnCemet1), QStringLiteral("This cemetery cannot be deleted because it is already used in created events"));
    EXPECT_EQ(GetUIString(LocRes::sWarnDyna1), QStringLiteral("This family line can not be deleted because it is already used in the persons."));
}

// Goes through the three grounds for refusal: the root, a battle with battles under it, and a
// battle used by an event value.
TEST_F(ReferenceDeleteTest, BattlesGuardTheRootSubBattlesAndEventValues)
{
    // `top` is refused below only because `child` names it as its parent; both are deleted in the
    // end.
    const int top = insert(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (0, 'Crimean War')"));
    const int child = insert(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (%1, 'Siege of Sevastopol')").arg(top));
    const struct {
        int id;
        QString warning;
    } refusals[] = {
        {1, QStringLiteral("The root node cannot be deleted.")},
        {top, QStringLiteral("The node has subordinate positions. Deletion is prohibited.")},
    };
    for (const auto& r : refusals) {
        messages.clearAsked();
        answer(ui::Button::Ok);
        EXPECT_FALSE(DeleteBattle(r.id));
        ASSERT_EQ(messages.asked().size(), 1u);
        EXPECT_EQ(messages.asked()[0].text, r.warning);
    }
    // Battles are dictionary 3. The child has nothing under it, so this value is the only thing
    // that can hold it.
    const int used = useInEvent(3, child);
    messages.clearAsked();
    answer(ui::Button::Ok);
    EXPECT_FALSE(DeleteBattle(child));
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("Данное сражение удалить нельзя, т.к. оно уже используется в созданных событиях"));
    exec(QStringLiteral("DELETE FROM PERS_EVEN_VALUE WHERE PERS_EVEN_VAL_ID = ?"), {{{}, used}});
    // The child has to go first, since `top` is refused while it has a battle under it.
    EXPECT_TRUE(DeleteBattle(child));
    EXPECT_TRUE(DeleteBattle(top));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BATTLE WHERE BATTLE_ID IN (?, ?)"), {{{}, top}, {{}, child}}).toInt(), 0);
}

TEST_F(ReferenceDeleteTest, FamilyLineIsKeptWhilePersonsCarryIt)
{
    const int dyna = insert(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Rurikids')"));
    // Written so that the last check can show that the history of a line outlives the line.
    exec(QStringLiteral("INSERT INTO DYNA_HIST (DYNA_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {{{}, dyna}});
    const int pers = person(QStringLiteral("Ivan"), QStringLiteral("M"));
    exec(QStringLiteral("UPDATE PERS SET DYNASTY_ID = ? WHERE PERS_ID = ?"), {{{}, dyna}, {{}, pers}});
    const int before = totalChanges();
    answer(ui::Button::Ok);
    EXPECT_FALSE(DeleteDynasty(dyna));
    EXPECT_EQ(totalChanges(), before);
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, GetUIString(LocRes::sWarnDyna1));
    // Taking the line off the person is enough; the person's own row stays.
    exec(QStringLiteral("UPDATE PERS SET DYNASTY_ID = NULL WHERE PERS_ID = ?"), {{{}, pers}});
    EXPECT_TRUE(DeleteDynasty(dyna));
    EXPECT_EQ(count(QStringLiteral("DYNASTY WHERE DYNASTY_ID = ") + QString::number(dyna)), 0);
    // Still the one row from above: the delete neither removes history nor adds to it.
    EXPECT_EQ(count(QStringLiteral("DYNA_HIST WHERE DYNA_ID = ") + QString::number(dyna)), 1);
}

TEST_F(ReferenceDeleteTest, TaskDeleteFailureIsReportedAsErrorDelete)
{
    const int task = insert(QStringLiteral("INSERT INTO TASK (SUBJECT) VALUES ('Archive request')"));
    const int tasks = count(QStringLiteral("TASK"));
    EXPECT_TRUE(DeleteTask(task));
    EXPECT_EQ(count(QStringLiteral("TASK")), tasks - 1);
    const int kept = insert(QStringLiteral("INSERT INTO TASK (SUBJECT) VALUES ('Parish books')"));
    // Makes the database refuse the delete, the simplest way to reach the error path. A temporary
    // trigger belongs to this connection and is not written to the project file.
    exec(QStringLiteral("CREATE TEMP TRIGGER no_task_delete BEFORE DELETE ON TASK BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    messages.clearAsked();
    answer(ui::Button::Ok);
    EXPECT_FALSE(DeleteTask(kept));
    // Dropped before the checks, so a failed one cannot leave it in place.
    exec(QStringLiteral("DROP TRIGGER no_task_delete"));
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_TRUE(messages.asked()[0].text.startsWith(QStringLiteral("Error delete: TASK")));
    EXPECT_EQ(messages.asked()[0].caption, GetUIString(LocRes::sError));
    // The count was taken with the first task present. That one was deleted and `kept` was added,
    // so the same number means `kept` is still there.
    EXPECT_EQ(count(QStringLiteral("TASK")), tasks);
}

// ---- the reward editor ----

class RewardEditorTest : public ReferenceEditorTest<TfmReward> {
public:
    // The three names are the settings key cleared before each test, the table, and the key column
    // that column() searches by.
    RewardEditorTest() : ReferenceEditorTest("SOFTWARE\\KL\\fmReward", "REWARD", "REWARD_ID") {}
    void SetUp() override
    {
        ReferenceEditorTest::SetUp();
        LoadDictionaries();
    }
    // Loads the record for a positive id and starts a new one otherwise. The returned reference
    // lives until the next open() or the end of the test.
    TfmReward& open(int id = -1)
    {
        return show([id](TfmReward& e) {
            if (id > 0)
                e.Load(id);
            else
                e.PrepareNew();
        });
    }
};

TEST_F(RewardEditorTest, CaptionsFollowTheMode)
{
    EXPECT_EQ(open().windowTitle(), QStringLiteral("New reward"));
    exec(QStringLiteral("INSERT INTO REWARD (REWARD_NAME) VALUES ('Order of Glory')"));
    const int id = scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    // The caption of an existing record ends with its key: for key 12 it is the edit text followed
    // by ", [12]".
    EXPECT_EQ(open(id).windowTitle(), QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditReward)).arg(id));
    EXPECT_EQ(ed->helpContext(), 1044);
}

// Three spaces count as no name. The field is marked through its tool tip, with no message box,
// and the row count shows that the save stopped before writing.
TEST_F(RewardEditorTest, BlankNameIsMarkedAndNothingIsWritten)
{
    const int rewards = count(QStringLiteral("REWARD"));
    TfmReward& e = open();
    e.edRewardName->setText(QStringLiteral("   "));
    EXPECT_FALSE(ok());
    EXPECT_EQ(e.edRewardName->toolTip(), QStringLiteral("Please enter a value"));
    EXPECT_EQ(count(QStringLiteral("REWARD")), rewards);
    EXPECT_TRUE(messages.asked().empty());
}

TEST_F(RewardEditorTest, KindStoresTheDictionaryIdAndReopensByValue)
{
    TfmReward& e = open();
    e.edRewardName->setText(QStringLiteral("For Courage"));
    // The project's lists: kind 3 is "Medal", status 3 "Public".
    e.cbKind->setCurrentIndex(e.cbKind->findData(3));
    e.cbStatus->setCurrentIndex(e.cbStatus->findData(3));
    const QString medal = e.cbKind->currentText();
    // A kind missing from the list would leave the box empty, and the comparison after reopening
    // would then prove nothing.
    ASSERT_FALSE(medal.isEmpty());
    e.setCountry(2, QStringLiteral("USSR"));
    e.edFoundedDate->setText(QStringLiteral("1938-10-17"));
    e.edMotto->setText(QStringLiteral("<b>not bold</b>"));
    ASSERT_TRUE(ok());
    // The key is known only after the save; the editor keeps it in fRewardId.
    const int id = e.fRewardId;
    EXPECT_EQ(column("KIND_ID", id).toInt(), 3);
    EXPECT_EQ(column("STATUS", id).toInt(), 3);
    EXPECT_EQ(column("COUNTRY_ID", id).toInt(), 2);
    EXPECT_EQ(column("FOUNDED_DATE", id).toString(), QStringLiteral("1938-10-17"));
    TfmReward& again = open(id);
    EXPECT_EQ(again.cbKind->currentText(), medal);
    // The name typed into setCountry does not matter after reopening: only the key 2 was stored,
    // and the text comes from the COUNTRY table.
    EXPECT_EQ(again.edCountry->text(), scalar(QStringLiteral("SELECT COUNTRY_NAME FROM COUNTRY WHERE COUNTRY_ID = 2")).toString());
    // Text that looks like markup must come back character for character.
    EXPECT_EQ(again.edMotto->text(), QStringLiteral("<b>not bold</b>"));
    // An unknown stored value leaves the box empty.
    exec(QStringLiteral("UPDATE REWARD SET KIND_ID = 99 WHERE REWARD_ID = ?"), {{{}, id}});
    EXPECT_EQ(open(id).cbKind->currentIndex(), -1);
}

TEST_F(RewardEditorTest, OnlyANameStoresNulls)
{
    TfmReward& e = open();
    e.edRewardName->setText(QStringLiteral("Order of Glory"));
    ASSERT_TRUE(ok());
    for (const char* c : {"KIND_ID", "TYPE_ID", "STATUS", "COUNTRY_ID", "FOUNDED_DATE", "START_DATE", "END_DATE", "QTY",
                          "NUMBER_DEGREES", "FOTO_REWARD", "FOTO_PLANK"}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(column(c, e.fRewardId).isNull());
    }
    EXPECT_EQ(column("MOTTO", e.fRewardId).toString(), QString());
    // Needed beside the check above, because a null also converts to an empty string. The motto is
    // stored as empty text, unlike the columns in the loop.
    EXPECT_FALSE(column("MOTTO", e.fRewardId).isNull());
}

// Zero is how these boxes express "no value". A new record stores it as null, while saving an
// existing record writes 0, even for the quantity that was null and was not touched.
TEST_F(RewardEditorTest, NumbersZeroIsEmptyNewStoresNullEditedStoresZero)
{
    TfmReward& e = open();
    e.edRewardName->setText(QStringLiteral("Order of Glory"));
    e.edQty->setValue(0);
    // The empty value may be shown as a blank character, hence trimmed().
    EXPECT_EQ(e.edQty->text().trimmed(), QString());
    e.edNumberDegrees->setValue(3);
    ASSERT_TRUE(ok());
    const int id = e.fRewardId;
    EXPECT_TRUE(column("QTY", id).isNull());
    EXPECT_EQ(column("NUMBER_DEGREES", id).toInt(), 3);
    TfmReward& edit = open(id);
    edit.edNumberDegrees->setValue(0);
    ASSERT_TRUE(ok());
    // Compared as a QVariant, since toInt() would turn a null into 0 as well and hide the
    // difference.
    EXPECT_EQ(column("QTY", id), QVariant(0));
    EXPECT_EQ(column("NUMBER_DEGREES", id), QVariant(0));
}

TEST_F(RewardEditorTest, BadOrClearedDatesAreHandled)
{
    exec(QStringLiteral("INSERT INTO REWARD (REWARD_NAME, START_DATE) VALUES ('Order of Glory', '1943-11-08')"));
    const int id = scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    TfmReward& e = open(id);
    // Month 13 and day 40 do not exist, so the save is refused and the field marked. An empty date
    // is allowed, and clearing the field lets the same window save.
    e.edEndDate->setText(QStringLiteral("1945-13-40"));
    EXPECT_FALSE(ok());
    EXPECT_EQ(e.edEndDate->toolTip(), QStringLiteral("Please enter a value"));
    e.edEndDate->clear();
    e.edStartDate->clear();
    ASSERT_TRUE(ok());
    EXPECT_TRUE(column("START_DATE", id).isNull());
}

TEST_F(RewardEditorTest, PicturesAreScaledIntoTheRewardBox)
{
    // Pictures are fitted into 250 by 375 with their proportions kept. 1000x500 is limited by
    // width, a factor of 0.25, giving 250x125; 500x1000 by height, a factor of 0.375, giving 187.5
    // cut to 187 by 375. 200x240 already fits and is not enlarged.
    const struct {
        QSize in, stored;
    } cases[] = {{{1000, 500}, {250, 125}}, {{500, 1000}, {187, 375}}, {{200, 240}, {200, 240}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.in.width()).arg(c.in.height()).toStdString());
        TfmReward& e = open();
        e.edRewardName->setText(QStringLiteral("Medal"));
        QImage img(c.in, QImage::Format_RGB32);
        img.fill(Qt::darkRed);
        // The flag chooses the picture: false is the reward itself (FOTO_REWARD), true the ribbon
        // bar (FOTO_PLANK).
        e.setPicture(false, img);
        e.setPicture(true, img);
        ASSERT_TRUE(ok());
        for (const char* col : {"FOTO_REWARD", "FOTO_PLANK"})
            EXPECT_EQ(QImage::fromData(column(col, e.fRewardId).toByteArray()).size(), c.stored) << col;
        // A removed picture stores null; the other is written back unchanged.
        const int id = e.fRewardId;
        // Kept to compare byte for byte after the second save: a picture that was not touched must
        // not be encoded again.
        const QByteArray kept = column("FOTO_REWARD", id).toByteArray();
        TfmReward& edit = open(id);
        EXPECT_TRUE(edit.picture(true).present);
        edit.setPicture(true, {});
        ASSERT_TRUE(ok());
        EXPECT_TRUE(column("FOTO_PLANK", id).isNull());
        EXPECT_EQ(column("FOTO_REWARD", id).toByteArray(), kept);
    }
}

// Closing with reject() on a changed record asks first, and Yes takes the same way as OK, so the
// dialog ends as accepted.
TEST_F(RewardEditorTest, EscOnAChangedRecordSavesAfterYes)
{
    exec(QStringLiteral("INSERT INTO REWARD (REWARD_NAME) VALUES ('Order of Glory')"));
    const int id = scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    TfmReward& e = open(id);
    e.edReason->setText(QStringLiteral("Bravery"));
    answer(ui::Button::Yes);
    // -1 is neither Accepted nor Rejected, so the result read afterwards was set by this close.
    e.setResult(-1);
    e.reject();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(column("REASON", id).toString(), QStringLiteral("Bravery"));
    // An untouched new record closes silently.
    TfmReward& fresh = open();
    // Drops the question from the first half, so that the empty list below speaks only for the
    // untouched record.
    messages.clearAsked();
    fresh.setResult(-1);
    fresh.reject();
    EXPECT_EQ(fresh.result(), QDialog::Rejected);
    EXPECT_TRUE(messages.asked().empty());
}

TEST_F(RewardEditorTest, Screenshot)
{
    // A drawn medal on its ribbon, and the ribbon bar alone.
    QImage medal(300, 420, QImage::Format_RGB32);
    medal.fill(QColor(0xf4, 0xf1, 0xea));
    QPainter p(&medal);
    p.setRenderHint(QPainter::Antialiasing);
    // Five stripes of 20 pixels, from x = 100 to 200, grey first and then blue in turn.
    for (int i = 0; i < 5; ++i)
        p.fillRect(100 + i * 20, 20, 20, 150, i % 2 ? QColor(0x1f, 0x3f, 0x9a) : QColor(0xc8, 0xc8, 0xc8));
    p.setBrush(QColor(0xc0, 0xc0, 0xc8));
    p.setPen(QPen(QColor(0x70, 0x70, 0x78), 4));
    p.drawEllipse(QPoint(150, 280), 100, 100);
    p.setPen(QColor(0x40, 0x40, 0x48));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 22, QFont::Bold));
    p.drawText(QRect(50, 230, 200, 100), Qt::AlignCenter, QStringLiteral("ЗА\nОТВАГУ"));
    // Painting must be finished before the image is encoded; the painter would otherwise still be
    // active on it.
    p.end();
    QImage bar(240, 80, QImage::Format_RGB32);
    QPainter b(&bar);
    // Six stripes of 40 pixels fill the whole width of 240, so no uninitialised pixels remain.
    for (int i = 0; i < 6; ++i)
        b.fillRect(i * 40, 0, 40, 80, i % 2 ? QColor(0x1f, 0x3f, 0x9a) : QColor(0xc8, 0xc8, 0xc8));
    b.end();

    // Both pictures stored with the reward, as the editor loads them.
    auto jpeg = [](const QImage& img) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPG", 90);
        return bytes;
    };
    // Relies on the test project having a reward with key 6. Without it the update would change no
    // row, and the two picture checks below would fail.
    exec(QStringLiteral("UPDATE REWARD SET FOTO_REWARD = ?, FOTO_PLANK = ? WHERE REWARD_ID = 6"),
         {{{}, jpeg(medal)}, {{}, jpeg(bar)}});
    TfmReward& e = open(6);
    EXPECT_TRUE(e.picture(false).present);
    EXPECT_TRUE(e.picture(true).present);
    e.edWhoAward->setText(QStringLiteral("Военнослужащим Красной армии"));
    e.edReason->setText(QStringLiteral("За личное мужество и отвагу"));
    e.edNotes->setPlainText(QStringLiteral("Учреждена указом Президиума Верховного Совета СССР."));
    e.cbLevel->setCurrentIndex(e.cbLevel->findData(1));
    e.resize(980, 700);
    // Lets the events posted by the resize run, so that the layout has settled before the window
    // is grabbed.
    QCoreApplication::processEvents();
    // The path is joined without a separator, so binDir() has to end with one.
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/reward-editor.png")));
}

// ---- the cemetery editor ----

class CemeteryEditorTest : public ReferenceEditorTest<TfmCemetery> {
public:
    CemeteryEditorTest() : ReferenceEditorTest("SOFTWARE\\KL\\fmCemetery", "CEMETERY", "CEMETERY_ID") {}
    void SetUp() override
    {
        ReferenceEditorTest::SetUp();
        LoadDictionaries();
        // Zero keeps place lookups off, so a typed place never waits for a network; -1 in TearDown
        // takes the override away again.
        PlaceFieldController::setOnlineForTests(0);
    }
    void TearDown() override
    {
        // The editor is destroyed while the test settings still hold, before the locale and the
        // lookup switch go back.
        ed.reset();
        QLocale::setDefault(QLocale::c());
        PlaceFieldController::setOnlineForTests(-1);
        ReferenceEditorTest::TearDown();
    }
    // The same rule as in the reward fixture: a positive id loads that cemetery, anything else
    // starts a new one.
    TfmCemetery& open(int id = -1)
    {
        return show([id](TfmCemetery& e) {
            if (id > 0)
                e.LoadCemetery(id);
            else
                e.PrepareNewCemetery();
        });
    }
};

TEST_F(CemeteryEditorTest, OnlyANameStoresNullsAndTheColumbariumAsOneOrZero)
{
    // Runs with the box clear and ticked, as an unticked box must store 0 and not null.
    for (const bool columb : {false, true}) {
        SCOPED_TRACE(columb);
        TfmCemetery& e = open();
        EXPECT_EQ(e.windowTitle(), QStringLiteral("New Cemetery"));
        e.edName->setText(QStringLiteral("Vvedenskoye"));
        e.cbIsColumb->setChecked(columb);
        ASSERT_TRUE(ok());
        const int id = e.fCemeteryId;
        for (const char* c : {"KIND_ID", "TYPE_ID", "PLACE_ID", "OPEN_YEAR", "SQUARE", "IMAGE_FOTO"}) {
            SCOPED_TRACE(c);
            EXPECT_TRUE(column(c, id).isNull());
        }
        EXPECT_EQ(column("IS_COLUMB", id).toInt(), columb ? 1 : 0);
        EXPECT_EQ(column("CITY_NAME", id).toString(), QString());
        // An empty city is stored as empty text, while the keys, the year, the area and the
        // picture above are null.
        EXPECT_FALSE(column("CITY_NAME", id).isNull());
    }
}

TEST_F(CemeteryEditorTest, ValuesRoundTripAndZeroEmpties)
{
    TfmCemetery& e = open();
    e.edName->setText(QStringLiteral("Novodevichy"));
    e.cbKind->setCurrentIndex(e.cbKind->findData(2));
    e.cbType->setCurrentIndex(e.cbType->findData(3));
    e.edOpenYear->setValue(1898);
    e.edSquare->setText(QStringLiteral("7.5"));
    ASSERT_TRUE(ok());
    const int id = e.fCemeteryId;
    EXPECT_EQ(column("KIND_ID", id).toInt(), 2);
    EXPECT_EQ(column("TYPE_ID", id).toInt(), 3);
    EXPECT_EQ(column("OPEN_YEAR", id).toInt(), 1898);
    EXPECT_DOUBLE_EQ(column("SQUARE", id).toDouble(), 7.5);
    TfmCemetery& edit = open(id);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditCemet)).arg(id));
    // Checked by the entry's data, which is the stored id, so the test does not depend on the
    // wording of the list.
    EXPECT_EQ(edit.cbType->currentData().toInt(), 3);
    EXPECT_EQ(edit.edSquare->text(), QStringLiteral("7.5"));
    edit.edOpenYear->setValue(0);
    EXPECT_EQ(edit.edOpenYear->text().trimmed(), QString());
    edit.edSquare->setText(QString());
    // Typed as keys and not set as text, so that it passes through what the field does with user
    // input: a lone zero leaves it empty.
    QTest::keyClicks(edit.edSquare, QStringLiteral("0"));
    EXPECT_EQ(edit.edSquare->text(), QString());
    ASSERT_TRUE(ok());
    // Here an edited zero becomes null, unlike the numbers of the reward editor, which store 0 on
    // an edit.
    EXPECT_TRUE(column("OPEN_YEAR", id).isNull());
    EXPECT_TRUE(column("SQUARE", id).isNull());
}

TEST_F(CemeteryEditorTest, AreaIsReadInTheInterfaceLocale)
{
    // Set before open(), so the editor is created and read under it. In this locale the comma is
    // the decimal sign, and "2,5" must be stored as 2.5.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TfmCemetery& e = open();
    e.edName->setText(QStringLiteral("Smolenskoye"));
    e.edSquare->setText(QStringLiteral("2,5"));
    ASSERT_TRUE(ok());
    EXPECT_DOUBLE_EQ(column("SQUARE", e.fCemeteryId).toDouble(), 2.5);
}

TEST_F(CemeteryEditorTest, OversizedAreaIsReportedAndNothingIsWritten)
{
    const int cemeteries = count(QStringLiteral("CEMETERY"));
    const int places = count(QStringLiteral("PLACE"));
    TfmCemetery& e = open();
    e.edName->setText(QStringLiteral("Volkovo"));
    e.edPlace->setText(QStringLiteral("Нижний Новгород"));
    // Marks the place as changed by the user, as setText alone does not count as typing. The save
    // then has a place to store, and the count of places below can show whether a refused save
    // left one behind.
    e.edPlace->PlaceData.Modified = 1;
    e.edSquare->setText(QStringLiteral("1234.5"));
    QStringList reports;
    // The refusal arrives as a dialog of its own and not as a message box. Its name is collected
    // to check that it came exactly once.
    modals.push([&reports](QDialog& d) {
        reports << d.objectName();
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_FALSE(ok());
    EXPECT_EQ(reports.size(), 1);
    // The window stays open with the input as typed, so the user can correct it.
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.edSquare->text(), QStringLiteral("1234.5"));
    EXPECT_EQ(count(QStringLiteral("CEMETERY")), cemeteries);
    EXPECT_EQ(count(QStringLiteral("PLACE")), places);
    // Corrected, the same window saves with its place.
    e.edSquare->setText(QStringLiteral("123.4567"));
    ASSERT_TRUE(ok());
    EXPECT_DOUBLE_EQ(column("SQUARE", e.fCemeteryId).toDouble(), 123.4567);
    // Above 1, because row 1 is the parent under which places are filed and not a place saved by
    // this editor.
    EXPECT_GT(column("PLACE_ID", e.fCemeteryId).toInt(), 1);
}

TEST_F(CemeteryEditorTest, Screenshot)
{
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, SHORT_NAME, LONG_NAME) VALUES (1, 'Москва', 'Москва, Россия')"));
    // Read straight after the insert, since the cemetery inserted next replaces the value.
    const int place = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO CEMETERY (KIND_ID, TYPE_ID, CEMETERY_NAME, CITY_NAME, PLACE_ID, OPEN_YEAR, SQUARE, IS_COLUMB, NOTES) "
                        "VALUES (1, 1, 'Введенское кладбище', 'Москва', ?, 1771, 19.4, 1, 'Немецкое кладбище в Лефортове.')"),
         {{{}, place}});
    const int id = static_cast<int>(conn().lastInsertId());
    QImage photo(480, 320, QImage::Format_RGB32);
    QPainter p(&photo);
    p.fillRect(photo.rect(), QColor(0xc9, 0xdd, 0xee));
    p.fillRect(0, 220, 480, 100, QColor(0x5d, 0x80, 0x4a));
    p.setBrush(QColor(0x9a, 0x9a, 0x9a));
    // Draws six stones, at x = 40, 110, 180, 250, 320 and 390; the next would be 460, where the
    // loop ends.
    for (int x = 40; x < 460; x += 70)
        p.drawRoundedRect(x, 170, 36, 60, 14, 14);
    p.setBrush(QColor(0x2f, 0x5a, 0x2a));
    p.drawEllipse(QPoint(380, 120), 70, 90);
    p.end();
    TfmCemetery& e = open(id);
    // Put in after loading, so the picture is only shown and never written to the record.
    e.setPicture(photo);
    e.resize(900, 520);
    QCoreApplication::processEvents();
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/cemetery-editor.png")));
}

// ---- the church editor ----

class ChurchEditorTest : public ReferenceEditorTest<TfmChurch> {
public:
    ChurchEditorTest() : ReferenceEditorTest("SOFTWARE\\KL\\fmChurch", "CHURCH", "CHURCH_ID") {}
    void SetUp() override
    {
        ReferenceEditorTest::SetUp();
        LoadDictionaries();
        PlaceFieldController::setOnlineForTests(0);
        // Years typed as they stand, without separators inserted.
        autoSepar_ = mainState().AutoSepar;
        // The setting is global, so its old value is kept in autoSepar_ and put back in TearDown
        // once the editor is gone.
        mainState().AutoSepar = false;
    }
    void TearDown() override
    {
        ed.reset();
        mainState().AutoSepar = autoSepar_;
        PlaceFieldController::setOnlineForTests(-1);
        ReferenceEditorTest::TearDown();
    }
    TfmChurch& open(int id = -1)
    {
        return show([id](TfmChurch& e) {
            if (id > 0)
                e.LoadChurch(id);
            else
                e.PrepareNewChurch();
        });
    }
    // Sends real key presses, so the field's own input handling reads the text as it would from a
    // user. The date fields are filled this way and not with setText.
    static void type(QWidget* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    bool autoSepar_ = true;
};

TEST_F(ChurchEditorTest, OnlyANameStoresEmptyTextsAndNullKeys)
{
    TfmChurch& e = open();
    EXPECT_EQ(e.windowTitle(), QStringLiteral("New temple"));
    e.edName->setText(QStringLiteral("St. Nicholas"));
    ASSERT_TRUE(ok());
    const int id = e.fChurchId;
    for (const char* c : {"FIRST_DATE_ID", "BUILD_DATE_ID", "STATE", "PLACE_ID", "IMAGE_FOTO"}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(column(c, id).isNull());
    }
    // The text columns take empty text. A null would also read as an empty string, so both checks
    // are needed to tell them apart.
    for (const char* c : {"CONFESSION", "EPARCH", "BLAGOCH", "ARCH_STYLE", "STATUS", "WEB", "CITY_NAME", "NOTES"}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(column(c, id).isNull());
        EXPECT_EQ(column(c, id).toString(), QString());
    }
}

TEST_F(ChurchEditorTest, DatesStatusAndStateRoundTripAndAClearedDateGoes)
{
    TfmChurch& e = open();
    e.edName->setText(QStringLiteral("Church of the Intercession"));
    type(e.edFirstDate, QStringLiteral("1650"));
    type(e.edBuildDate, QStringLiteral("1702"));
    e.cbState->setCurrentIndex(e.cbState->findData(1));
    ASSERT_TRUE(ok());
    const int id = e.fChurchId;
    // A church does not hold its dates itself but the keys of rows in DATES; those keys are kept
    // to follow the rows through the later saves.
    const int first = column("FIRST_DATE_ID", id).toInt();
    const int build = column("BUILD_DATE_ID", id).toInt();
    ASSERT_GT(first, 0);
    ASSERT_GT(build, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Y1 FROM DATES WHERE DATE_ID = ?"), {{{}, build}}).toInt(), 1702);
    EXPECT_EQ(column("STATE", id).toInt(), 1);

    TfmChurch& edit = open(id);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditChurch)).arg(id));
    EXPECT_EQ(edit.edBuildDate->text(), QStringLiteral("1702"));
    edit.edStatus->setText(QStringLiteral("active"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(column("STATUS", id).toString(), QStringLiteral("active"));

    TfmChurch& clear = open(id);
    clear.edFirstDate->setFocus();
    clear.edFirstDate->selectAll();
    // Clears the date through the keyboard, the way a user would.
    QTest::keyClick(clear.edFirstDate, Qt::Key_Delete);
    ASSERT_TRUE(ok());
    EXPECT_TRUE(column("FIRST_DATE_ID", id).isNull());
    // Clearing the field must null the key in the church and also delete the row it pointed to, or
    // DATES would collect rows nobody refers to.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DATES WHERE DATE_ID = ?"), {{{}, first}}).toInt(), 0);
    // The date left alone keeps its old row through both later saves.
    EXPECT_EQ(column("BUILD_DATE_ID", id).toInt(), build);
}

TEST_F(ChurchEditorTest, AFailedInsertLeavesNoDateNoPlaceAndKeepsTheInput)
{
    const int dates = count(QStringLiteral("DATES"));
    const int places = count(QStringLiteral("PLACE"));
    const int churches = count(QStringLiteral("CHURCH"));
    // Makes the insert of the church itself fail. The date and the place belong to the same save,
    // so neither may remain in its table afterwards.
    exec(QStringLiteral("CREATE TEMP TRIGGER no_church BEFORE INSERT ON CHURCH BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TfmChurch& e = open();
    e.edName->setText(QStringLiteral("Holy Trinity"));
    type(e.edBuildDate, QStringLiteral("1812"));
    e.edPlace->setText(QStringLiteral("Суздаль"));
    e.edPlace->PlaceData.Modified = 1;
    // Closes the error dialog that the failed save opens.
    modals.push([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    EXPECT_FALSE(ok());
    EXPECT_EQ(count(QStringLiteral("DATES")), dates);
    EXPECT_EQ(count(QStringLiteral("PLACE")), places);
    EXPECT_EQ(count(QStringLiteral("CHURCH")), churches);
    EXPECT_EQ(e.edBuildDate->text(), QStringLiteral("1812"));
    EXPECT_EQ(e.edName->text(), QStringLiteral("Holy Trinity"));
    exec(QStringLiteral("DROP TRIGGER no_church"));
    // The same window, with the input it kept, must save once the obstacle is gone.
    ASSERT_TRUE(ok());
    // One more and not two: only the building date was typed, and the failed attempt left nothing.
    EXPECT_EQ(count(QStringLiteral("DATES")), dates + 1);
    EXPECT_GT(column("PLACE_ID", e.fChurchId).toInt(), 1);
}

TEST_F(ChurchEditorTest, Screenshot)
{
    TfmChurch& e = open();
    e.edName->setText(QStringLiteral("Церковь Покрова на Нерли"));
    e.edConfession->setText(QStringLiteral("Православие"));
    e.edEparch->setText(QStringLiteral("Владимирская епархия"));
    e.edArchStyle->setText(QStringLiteral("Владимиро-суздальская школа"));
    type(e.edBuildDate, QStringLiteral("1165"));
    e.cbState->setCurrentIndex(0);
    e.edCity->setText(QStringLiteral("Боголюбово"));
    e.edWeb->setText(QStringLiteral("https://example.org/pokrov"));
    e.edNotes->setPlainText(QStringLiteral("Белокаменный храм на заливном лугу."));
    QImage photo(420, 320, QImage::Format_RGB32);
    QPainter p(&photo);
    p.fillRect(photo.rect(), QColor(0xbf, 0xd9, 0xef));
    p.fillRect(0, 250, 420, 70, QColor(0x6b, 0x93, 0x4f));
    p.setBrush(QColor(0xf2, 0xee, 0xe4));
    // The body of the church, with a narrower tower centred on it at x = 210 and a dome on top.
    p.drawRect(150, 130, 120, 130);
    p.drawRect(190, 90, 40, 40);
    p.setBrush(QColor(0x7c, 0x8a, 0x95));
    p.drawEllipse(QPoint(210, 90), 26, 32);
    p.end();
    e.setPicture(photo);
    e.resize(900, 620);
    QCoreApplication::processEvents();
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/church-editor.png")));
}

// ---- the family line editor ----

class DynastyEditorTest : public ReferenceEditorTest<TfmDynasty> {
public:
    DynastyEditorTest() : ReferenceEditorTest("SOFTWARE\\KL\\fmDynastyV2", "DYNASTY", "DYNASTY_ID") {}
    void SetUp() override
    {
        ReferenceEditorTest::SetUp();
        // The tests set this global switch to suit themselves, so the old value is kept for
        // TearDown.
        firstChar_ = mainState().FirstChar;
    }
    void TearDown() override
    {
        ed.reset();
        mainState().FirstChar = firstChar_;
        ReferenceEditorTest::TearDown();
    }
    TfmDynasty& open(int id = -1)
    {
        return show([id](TfmDynasty& e) {
            if (id > 0)
                e.Load(id);
            else
                e.PrepareNew();
        });
    }
    // Hides the base fixture's ok(), which only tells accepted or not. The raw result separates
    // three endings: -1 when the window stayed open, Rejected when it closed without saving, and
    // Accepted.
    int ok()
    {
        ed->setResult(-1);
        ed->accept();
        return ed->result();
    }
    static QByteArray encoded(const char* format)
    {
        QImage img(40, 50, QImage::Format_RGB32);
        img.fill(QColor(0x90, 0x20, 0x20));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, format);
        return bytes;
    }
    int dynasties() { return count(QStringLiteral("DYNASTY")); }
    bool firstChar_ = true;
};

TEST_F(DynastyEditorTest, CoatOfArmsIsStoredByteForByteAndRemovedAsNull)
{
    for (const char* format : {"PNG", "JPEG"}) {
        SCOPED_TRACE(format);
        const QByteArray bytes = encoded(format);
        TfmDynasty& e = open();
        EXPECT_EQ(e.windowTitle(), QStringLiteral("New Family Line"));
        e.edName->setText(QStringLiteral("Gerb %1").arg(QLatin1String(format)));
        // The original bytes are passed along with the image. They are what must be stored: a JPEG
        // encoded again would differ, even with the same picture on screen.
        e.setPicture(QImage::fromData(bytes), bytes);
        ASSERT_EQ(ok(), QDialog::Accepted);
        const int id = e.fDynastyId;
        EXPECT_EQ(scalar(QStringLiteral("SELECT GERB_IMAGE FROM DYNASTY WHERE DYNASTY_ID = ?"), {{{}, id}}).toByteArray(), bytes);
        // Creating a line also writes a history row with action 0.
        EXPECT_EQ(scalar(QStringLiteral("SELECT ACTION_ID FROM DYNA_HIST WHERE DYNA_ID = ?"), {{{}, id}}).toInt(), 0);
        TfmDynasty& edit = open(id);
        // An empty image without bytes removes the picture.
        edit.setPicture({}, {});
        ASSERT_EQ(ok(), QDialog::Accepted);
        EXPECT_TRUE(scalar(QStringLiteral("SELECT GERB_IMAGE FROM DYNASTY WHERE DYNASTY_ID = ?"), {{{}, id}}).isNull());
    }
}

TEST_F(DynastyEditorTest, DuplicateNameAsksAndEachAnswerDoesItsPart)
{
    exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Рюриковичи')"));
    const int before = dynasties();
    // With automatic capitals off the typed name stays in lower case, so finding "Рюриковичи"
    // shows that the search for duplicates ignores case.
    mainState().FirstChar = false;

    // Cancel: the window stays, nothing written.
    TfmDynasty& e = open();
    e.edName->setText(QStringLiteral("рюриковичи"));
    tasks.answer(ui::Button::Cancel);
    // Still -1: accept() returned without closing the window, so the name can be changed.
    EXPECT_EQ(ok(), -1);
    EXPECT_TRUE(e.isVisible());
    ASSERT_EQ(tasks.askedTasks().size(), 1u);
    const ui::Task& asked = tasks.askedTasks()[0];
    EXPECT_EQ(asked.caption, GetUIString(LocRes::sWarning));
    EXPECT_EQ(asked.title, QStringLiteral("Duplicate entries found"));
    EXPECT_EQ(asked.text, QStringLiteral("There is already 1 genus with the same name in the database. Are you sure you want to add a new genus?"));
    EXPECT_EQ(asked.expandedText, QStringLiteral("● Рюриковичи "));
    EXPECT_EQ(dynasties(), before);

    // No: closes unconfirmed, nothing written.
    tasks.answer(ui::Button::No);
    // The same window as before, since Cancel left it open. No closes it, and fDeclined records
    // that the user turned the addition down.
    EXPECT_EQ(ok(), QDialog::Rejected);
    EXPECT_TRUE(e.fDeclined);
    EXPECT_EQ(dynasties(), before);

    // Yes: the second line of the name is added with its history row.
    TfmDynasty& again = open();
    again.edName->setText(QStringLiteral("рюриковичи"));
    tasks.answer(ui::Button::Yes);
    ASSERT_EQ(ok(), QDialog::Accepted);
    EXPECT_EQ(dynasties(), before + 1);
    // One history row for the new line, as for a line without a namesake.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DYNA_HIST WHERE DYNA_ID = ? AND ACTION_ID = 0"), {{{}, again.fDynastyId}}).toInt(), 1);

    // An edit that keeps the name asks nothing.
    TfmDynasty& edit = open(again.fDynastyId);
    edit.edNotes->setPlainText(QStringLiteral("Varangian"));
    ASSERT_EQ(ok(), QDialog::Accepted);
    // Three questions in all, for Cancel, No and Yes; the edit added none, although two lines now
    // share the name.
    EXPECT_EQ(tasks.askedTasks().size(), 3u);
}

TEST_F(DynastyEditorTest, FirstCharacterIsCapitalisedWhereTheCaretStays)
{
    mainState().FirstChar = true;
    exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Ивановы')"));
    TfmDynasty& e = open(static_cast<int>(conn().lastInsertId()));
    e.edNameMen->setFocus();
    // The letters are sent as key events carrying their text, because QTest::keyClicks goes
    // through Latin-1 and would lose Cyrillic ones.
    for (QChar ch : QStringLiteral("иванов")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(e.edNameMen, &press);
    }
    EXPECT_EQ(e.edNameMen->text(), QStringLiteral("Иванов"));
    // Six letters were typed, so the caret must stand after the sixth. Capitalising the first
    // letter must not move it, or the later ones would land in the wrong place.
    EXPECT_EQ(e.edNameMen->cursorPosition(), 6);
    EXPECT_TRUE(e.fModified);
    EXPECT_TRUE(messages.asked().empty());
}

TEST_F(DynastyEditorTest, Screenshot)
{
    QImage gerb(200, 240, QImage::Format_RGB32);
    gerb.fill(QColor(0xf3, 0xef, 0xe6));
    QPainter p(&gerb);
    p.setBrush(QColor(0xb0, 0x1e, 0x23));
    // A shield: straight sides down to y = 140, then two edges meeting in a point at (100, 220).
    p.drawPolygon(QPolygon({QPoint(30, 20), QPoint(170, 20), QPoint(170, 140), QPoint(100, 220), QPoint(30, 140)}));
    p.setBrush(QColor(0xe8, 0xc0, 0x40));
    p.drawEllipse(QPoint(100, 100), 34, 34);
    p.end();
    TfmDynasty& e = open();
    e.edName->setText(QStringLiteral("Строгановы"));
    e.edNameMen->setText(QStringLiteral("Строганов"));
    e.edNameMiss->setText(QStringLiteral("Строганова"));
    e.edNotes->setPlainText(QStringLiteral("Род купцов и промышленников, с 1722 года бароны."));
    // No original bytes are given, as the record is only shown here and never saved.
    e.setPicture(gerb, {});
    e.resize(780, 440);
    QCoreApplication::processEvents();
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/dynasty-editor.png")));
}

// ---- the research task editor ----

class TaskEditorTest : public ReferenceEditorTest<TfmTask> {
public:
    TaskEditorTest() : ReferenceEditorTest("SOFTWARE\\KL\\fmTask", "TASK", "TASK_ID") {}
    void SetUp() override
    {
        ReferenceEditorTest::SetUp();
        LoadDictionaries();
        // Holds the clock at a known second, so a completion time written by a save can be
        // compared exactly. TearDown passes nullopt to let go of it.
        setDateClock(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5)));
    }
    void TearDown() override
    {
        ed.reset();
        setDateClock(std::nullopt);
        ReferenceEditorTest::TearDown();
    }
    // `pers` matters only for a new task, which is then about that person; for an existing one it
    // is ignored.
    TfmTask& open(int id = -1, int pers = -1)
    {
        return show([id, pers](TfmTask& e) {
            if (id > 0)
                e.Load(id);
            else
                e.PrepareNew(pers);
        });
    }
};

TEST_F(TaskEditorTest, StatusSetsThePercentageOnlyFromAHundred)
{
    const struct {
        // From 100 the status picks the percentage: 0 gives 0, 1 gives 25, 3 gives 70, 4 gives 90,
        // and 2 leaves 100. From 50 the same statuses change nothing, so progress the user entered
        // is kept.
        int start, status, expected;
    } cases[] = {{100, 1, 25}, {100, 3, 70}, {100, 4, 90}, {100, 0, 0}, {100, 2, 100}, {50, 1, 50}, {50, 4, 50}, {50, 0, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1%% status %2").arg(c.start).arg(c.status).toStdString());
        TfmTask& e = open();
        e.edProgress->setValue(c.start);
        e.setStatus(c.status);
        EXPECT_EQ(e.edProgress->value(), c.expected);
    }
    // A percentage change never changes the status.
    TfmTask& e = open();
    // The link works one way only: raising the percentage to 100 leaves status 3 as it is.
    e.setStatus(3);
    e.edProgress->setValue(100);
    EXPECT_EQ(e.cbStatus->currentData().toInt(), 3);
}

TEST_F(TaskEditorTest, LoadedPercentageStaysAndCompletionTimeFollowsAHundred)
{
    // Status 1 with 100 percent is a pair that setStatus would turn into 25, so it shows that
    // loading a record does not apply that rule.
    exec(QStringLiteral("INSERT INTO TASK (SUBJECT, PRIORITY, STATUS, COMPLETED) VALUES ('Parish books', 1, 1, 100)"));
    const int id = static_cast<int>(conn().lastInsertId());
    TfmTask& e = open(id);
    EXPECT_EQ(e.edProgress->value(), 100);
    // Filling the widgets from the record must not count as a change by the user.
    EXPECT_FALSE(e.fModified);
    e.edNotes->setPlainText(QStringLiteral("Archive of Tver"));
    ASSERT_TRUE(ok());
    // The save stamps the time from the fixed clock because the percentage is 100; saving it with
    // 75 below clears the stamp again.
    EXPECT_EQ(column("DATE_COMPLETED", id).toString(), QStringLiteral("2026-03-14 09:30:05"));
    EXPECT_EQ(column("COMPLETED", id).toInt(), 100);
    TfmTask& lower = open(id);
    lower.edProgress->setValue(75);
    ASSERT_TRUE(ok());
    EXPECT_TRUE(column("DATE_COMPLETED", id).isNull());
}

TEST_F(TaskEditorTest, NewTaskStoresDatesAndPersonOrNulls)
{
    const int pers = person(QStringLiteral("Ivan Petrov"), QStringLiteral("M"));
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Ivan Petrov' WHERE PERS_ID = ?"), {{{}, pers}});
    const struct {
        int pers;
        const char* start;
        QVariant storedPers, storedStart;
    } cases[] = {{pers, "2026-04-01", pers, QStringLiteral("2026-04-01")}, {-1, "", QVariant(), QVariant()}};
    for (const auto& c : cases) {
        TfmTask& e = open(-1, c.pers);
        EXPECT_EQ(e.windowTitle(), QStringLiteral("New task"));
        EXPECT_EQ(e.helpContext(), 1064);
        e.edSubject->setText(QStringLiteral("Write to the archive"));
        e.edStartDate->setText(QString::fromLatin1(c.start));
        ASSERT_TRUE(ok());
        const int id = e.fTaskId;
        EXPECT_EQ(column("PERS_ID", id).isNull(), c.storedPers.isNull());
        // toInt() turns a null into 0, so the number is compared only where a person is expected.
        if (!c.storedPers.isNull()) {
            EXPECT_EQ(column("PERS_ID", id).toInt(), c.storedPers.toInt());
        }
        EXPECT_EQ(column("START_DATE", id).isNull(), c.storedStart.isNull());
        EXPECT_TRUE(column("DUE_DATE", id).isNull());
        EXPECT_TRUE(column("DATE_COMPLETED", id).isNull());
        EXPECT_EQ(column("PRIORITY", id).toInt(), 1);
        EXPECT_EQ(column("TASK_FOR", id).toString(), QString());
    }
}

// Covers both ways out of a new task: OK with no subject is refused and marks the field, while Esc
// answered with Yes saves the filled task and ends as accepted.
TEST_F(TaskEditorTest, BlankSubjectKeepsTheWindowAndEscYesStoresAndConfirms)
{
    const int tasks = count(QStringLiteral("TASK"));
    TfmTask& e = open();
    EXPECT_FALSE(ok());
    EXPECT_EQ(e.edSubject->toolTip(), QStringLiteral("Please enter a value"));
    EXPECT_EQ(count(QStringLiteral("TASK")), tasks);
    e.edSubject->setText(QStringLiteral("Census of 1897"));
    answer(ui::Button::Yes);
    e.setResult(-1);
    e.reject();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("TASK")), tasks + 1);
    TfmTask& edit = open(e.fTaskId);
    // An existing task opens a different help page from a new one, which has 1064.
    EXPECT_EQ(edit.helpContext(), 1065);
}

TEST_F(TaskEditorTest, Screenshot)
{
    const int pers = person(QStringLiteral("Петров Иван Сергеевич"), QStringLiteral("M"));
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Петров Иван Сергеевич' WHERE PERS_ID = ?"), {{{}, pers}});
    TfmTask& e = open(-1, pers);
    e.edSubject->setText(QStringLiteral("Запросить метрическую книгу 1885 года"));
    e.edStartDate->setText(QStringLiteral("2026-03-01"));
    e.edDueDate->setText(QStringLiteral("2026-05-15"));
    // Set before the percentage, because a change of status may alter it, while the percentage
    // never alters the status.
    e.setStatus(1);
    e.edProgress->setValue(25);
    e.edNotes->setPlainText(QStringLiteral("Тверской областной архив, фонд 160, опись 1."));
    e.resize(600, 460);
    QCoreApplication::processEvents();
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(e.grab().save(folder + QStringLiteral("/task-editor.png")));
}

} // namespace kl::test
