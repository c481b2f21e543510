/*
 * Runs the family wizard against a real database and checks what it stores, then tests the naming
 * rules and the child dialog by themselves. Parents are typed straight into the wizard's fields,
 * while a child passes through its own dialog: presetChild fills it, the test edits it, and
 * appendChild copies the result into dxChild. Nothing is written until SaveFamily, which stores
 * parents, children, family and events together or, on failure, not at all. The ids of the parents
 * can be read from the wizard once it has saved.
 */
#include "PersonEditorFixture.h"

#include "common/dates/DateCache.h"
#include "database/dates/DateCacheSync.h"
#include "editors/wizard/TfmChild.h"
#include "editors/wizard/TfmFamilyWizard.h"
#include "editors/wizard/WizardNames.h"
#include "common/ui/PortraitImage.h"

#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Gives each test an open wizard with both last names filled in, the least that SaveFamily
// accepts, so a test only sets what it is about.
class FamilyWizardTest : public PersonEditorTest {
public:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        mainState().FirstChar = false;
        // The source of the patronymics: the tests expect "Петрович" for a son and "Петровна" for
        // a daughter of Пётр.
        exec(QStringLiteral("INSERT INTO NAME_O (NAME_MAIN, OTCH_NAME_M, OTCH_NAME_F) VALUES ('Пётр', 'Петрович', 'Петровна')"));
        wizard = std::make_unique<TfmFamilyWizard>();
        wizard->show();
        wizard->edFatherLastName->setText(QStringLiteral("Иванов"));
        wizard->edMotherLastName->setText(QStringLiteral("Петрова"));
    }
    void TearDown() override
    {
        // The wizard goes first, so that it never outlives what the base fixture tears down.
        wizard.reset();
        PersonEditorTest::TearDown();
    }
    // A child as the wizard presets it, changed by `fill`, taken with OK.
    void addChild(int tag, const std::function<void(TfmChild&)>& fill = {})
    {
        TfmChild d;
        wizard->presetChild(d, tag);
        if (fill)
            fill(d);
        // A fatal assertion leaves only this helper, not the test that called it; the child is
        // then missing and later checks fail as well.
        ASSERT_TRUE(d.validate());
        wizard->appendChild(d);
    }
    // Lists the stored events in the order they were written, with a star after each one that has
    // a date or a place. "67,67,83,85*" means four events of which only the last carries either.
    QString eventTypes()
    {
        QStringList out;
        for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_ID, DATE_ID IS NULL, PLACE_ID IS NULL FROM PERS_EVEN "
                                                 "ORDER BY PERS_EVEN_ID")))
            out << r[0].toString() + (r[1].toInt() && r[2].toInt() ? QString() : QStringLiteral("*"));
        return out.join(QLatin1Char(','));
    }
    // Kept as a pointer so that it can be built after the base SetUp and destroyed before the base
    // TearDown.
    std::unique_ptr<TfmFamilyWizard> wizard;
};

TEST_F(FamilyWizardTest, MinimalSaveWritesCoupleFamilyAndEvents)
{
    const int pers = count(QStringLiteral("PERS"));
    ASSERT_TRUE(wizard->SaveFamily());
    // The father and the mother are both stored, although only their last names are known.
    EXPECT_EQ(count(QStringLiteral("PERS")), pers + 2);
    EXPECT_EQ(count(QStringLiteral("PERS_HIST")), 2);
    // No stars: the events are written even when neither date nor place was entered.
    EXPECT_EQ(eventTypes(), QStringLiteral("67,67,83"));
    const auto f = rows(QStringLiteral("SELECT PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD FROM FAM"));
    ASSERT_EQ(f.size(), 1u);
    // The family row has to name the very ids the wizard reports after saving, the father as first
    // partner.
    EXPECT_EQ(f[0][0].toInt(), wizard->fFatherID);
    EXPECT_EQ(f[0][1].toInt(), wizard->fMotherID);
    EXPECT_EQ(f[0][2].toInt(), 1);
    EXPECT_EQ(f[0][3].toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("FAM_HIST")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"), {{{}, wizard->fMotherID}}).toString(),
              QStringLiteral("F"));
}

TEST_F(FamilyWizardTest, MarriageKindAndDivorceState)
{
    struct Case {
        int type, divorce;
        const char* events;
        int famType, isRazvod;
    };
    // The kind is stored as index plus one and selects event 83 or 84. Of the divorce states only
    // index 0 counts as divorced; 1 and 2 both leave IS_RAZVOD at 0 and add no event 85.
    const Case cases[] = {{1, 2, "67,67,84", 2, 0}, {0, 1, "67,67,83", 1, 0}, {0, 0, "67,67,83,85*", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        // One wizard saves three times, so the events and families of the previous round are
        // removed; otherwise eventTypes and the unfiltered queries would mix the rounds. The
        // people of earlier rounds stay, which the checks don't look at.
        exec(QStringLiteral("DELETE FROM PERS_EVEN"));
        exec(QStringLiteral("DELETE FROM FAM"));
        wizard->cbFamType->setCurrentIndex(c.type);
        wizard->cbTypeRazvod->setCurrentIndex(c.divorce);
        wizard->edRazvodDate->clear();
        // The divorce date is typed in every round, which shows that it is dropped unless the
        // state is divorced.
        type(wizard->edRazvodDate, QStringLiteral("01.01.1990"));
        ASSERT_TRUE(wizard->SaveFamily());
        EXPECT_EQ(eventTypes(), QString::fromLatin1(c.events));
        EXPECT_EQ(scalar(QStringLiteral("SELECT TYPE_ID FROM FAM")).toInt(), c.famType);
        EXPECT_EQ(scalar(QStringLiteral("SELECT IS_RAZVOD FROM FAM")).toInt(), c.isRazvod);
        // The query yields 1 for a missing date, so a divorced family expects 0.
        EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_RAZ_ID IS NULL FROM FAM")).toInt(), c.isRazvod ? 0 : 1);
    }
}

TEST_F(FamilyWizardTest, ChildrenTakeTheFathersNames)
{
    // Written in lower case on purpose: the name still has to match "Пётр" in NAME_O. SQLite's own
    // NOCASE folds only ASCII letters and would not find it.
    wizard->edFatherFirstName->setText(QStringLiteral("пётр"));
    {
        TfmChild son;
        wizard->presetChild(son, 1);
        EXPECT_EQ(son.edLastName->text(), QStringLiteral("Иванов"));
        EXPECT_EQ(son.edMiddleName->text(), QStringLiteral("Петрович"));
        EXPECT_EQ(son.fFocusEdit, son.edFirstName);
        TfmChild daughter;
        wizard->presetChild(daughter, 2);
        // A daughter's last name stays empty; the father's name goes to her birth name in its
        // feminine form.
        EXPECT_EQ(daughter.edLastName->text(), QString());
        EXPECT_EQ(daughter.edBirthLastName->text(), QStringLiteral("Иванова"));
        EXPECT_EQ(daughter.edMiddleName->text(), QStringLiteral("Петровна"));
    }
    struct Case {
        const char* father;
        const char* before;
        const char* maiden;
    };
    // Each case is the father's name, the maiden name so far and the expected result. "Пушкин"
    // gains an "а"; "Толстой" clears the earlier "x"; "Ли" leaves it alone; "ИВАНОВ" in capitals
    // gets no feminine form.
    const Case cases[] = {{"Пушкин", "", "Пушкина"}, {"Толстой", "x", ""}, {"Ли", "x", "x"}, {"ИВАНОВ", "", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(daughterMaidenName(QString::fromUtf8(c.father), QString::fromUtf8(c.before)), QString::fromUtf8(c.maiden))
            << c.father;
    // A name without an entry gives an empty patronymic, not a guessed one.
    EXPECT_EQ(patronymicOf(QStringLiteral("Никто"), false), QString());
}

TEST_F(FamilyWizardTest, ChildrenAreStoredLinkedWithTheirOwnDates)
{
    addChild(1, [this](TfmChild& d) {
        d.edFirstName->setText(QStringLiteral("Сергей"));
        type(d.edBirthDay, QStringLiteral("05.06.1990"));
    });
    addChild(2, [](TfmChild& d) { d.edFirstName->setText(QStringLiteral("Анна")); });
    addChild(1, [](TfmChild& d) { d.edFirstName->setText(QStringLiteral("Лишний")); });
    // Row 2 is the third child, added only to be deleted; the first two have to keep their order
    // and data.
    wizard->grdChilds->setCurrentCell(2, 0);
    // Deleting asks for confirmation, so the answer has to be queued before the click handler
    // runs.
    answer(ui::Button::Yes);
    wizard->bnDelChildClick();
    ASSERT_EQ(wizard->dxChild.size(), 2u);
    ASSERT_TRUE(wizard->SaveFamily());
    // The outer join on DATES keeps Анна, who has no birth date; an inner join would return one
    // child instead of two.
    const auto kids = rows(QStringLiteral("SELECT P.GIVN, P.SURN, P.MAR_SURN, P.SEX, D.DATE_STR FROM CHILD AS C INNER JOIN PERS "
                                          "AS P ON C.PERS_ID = P.PERS_ID LEFT OUTER JOIN DATES AS D ON P.BIRTH_DATE_ID = "
                                          "D.DATE_ID WHERE C.TYPE_ID = 1 ORDER BY C.CHILD_ID"));
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0][0].toString(), QStringLiteral("Сергей"));
    EXPECT_EQ(kids[0][1].toString(), QStringLiteral("Иванов"));
    EXPECT_EQ(kids[0][4].toString(), QStringLiteral("05.06.1990"));
    EXPECT_EQ(kids[1][0].toString(), QStringLiteral("Анна"));
    EXPECT_EQ(kids[1][1].toString(), QString());
    EXPECT_EQ(kids[1][2].toString(), QStringLiteral("Иванова"));
    EXPECT_EQ(kids[1][3].toString(), QStringLiteral("F"));
}

TEST_F(FamilyWizardTest, DeadParentGetsDeathEventAndLifeTime)
{
    wizard->cbFatherLife->setChecked(false);
    type(wizard->edFatherBirthday, QStringLiteral("1900"));
    type(wizard->edFatherDeathday, QStringLiteral("1950"));
    ASSERT_TRUE(wizard->SaveFamily());
    // Both dates are bare years, so the life time is 1950 - 1900 = 50.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIFE_TIME FROM PERS WHERE PERS_ID = ?"), {{{}, wizard->fFatherID}}).toDouble(), 50.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, wizard->fFatherID}}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 69 AND PERS_ID = ?"),
                     {{{}, wizard->fFatherID}})
                  .toInt(),
              1);
    // The mother has no dates, and her life time has to be null, not zero.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LIFE_TIME FROM PERS WHERE PERS_ID = ?"), {{{}, wizard->fMotherID}}).isNull());
}

// Parents and children born long ago are not living, whatever their marks.
TEST_F(FamilyWizardTest, BirthsRunTheLivingRule)
{
    type(wizard->edFatherBirthday, QStringLiteral("1850"));
    type(wizard->edMotherBirthday, QStringLiteral("1990"));
    addChild(1, [this](TfmChild& d) {
        d.edFirstName->setText(QStringLiteral("Старший"));
        // An approximate date counts for the rule just as an exact one does.
        type(d.edBirthDay, QStringLiteral("abt 1880"));
    });
    addChild(1, [](TfmChild& d) { d.edFirstName->setText(QStringLiteral("Без даты")); });
    ASSERT_TRUE(wizard->SaveFamily());
    QStringList living;
    // Sorting by PERS_ID gives father, mother and then the children as they were added, because
    // people are stored in that order.
    for (const auto& r : rows(QStringLiteral("SELECT GIVN, IS_LIFE <> 0 FROM PERS WHERE PERS_ID IN (?, ?) OR PERS_ID IN "
                                             "(SELECT PERS_ID FROM CHILD) ORDER BY PERS_ID"),
                              {{{}, wizard->fFatherID}, {{}, wizard->fMotherID}}))
        living << r[1].toString();
    // Born 1850: 0; born 1990: 1; about 1880: 0; no date: 1, since without a birth date the rule
    // has nothing to decide on and the mark stands.
    EXPECT_EQ(living, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
}

TEST_F(FamilyWizardTest, FailureAtTheChildLinkLeavesNothing)
{
    type(wizard->edFatherBirthday, QStringLiteral("12.03.1900"));
    type(wizard->edFamRegPlace, QStringLiteral("Тула"));
    addChild(1, [this](TfmChild& d) { type(d.edBirthDay, QStringLiteral("1925")); });
    // RAISE(ABORT) undoes only the failing insert, not the statements before it. The parents,
    // places and dates written earlier disappear only if the wizard rolls back its whole
    // transaction, which is what the counts below prove.
    exec(QStringLiteral("CREATE TRIGGER fail_child BEFORE INSERT ON CHILD BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const QStringList tables = {QStringLiteral("PERS"),     QStringLiteral("PERS_HIST"), QStringLiteral("PERS_EVEN"),
                                QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("FAM"),  QStringLiteral("FAM_HIST"),
                                QStringLiteral("DATES"),    QStringLiteral("PLACE"),     QStringLiteral("CHILD")};
    QList<int> before;
    for (const QString& t : tables)
        before << count(t);
    // The date cache lives in memory, where a database rollback doesn't reach, so its size is
    // compared separately. It may be absent, in which case the check is skipped.
    DateCache* cache = boundDateCache(conn());
    const size_t nodes = cache ? cache->size() : 0;
    // Announces that one error report is coming; it has to precede the save that fails.
    expectReport();
    EXPECT_FALSE(wizard->SaveFamily());
    EXPECT_EQ(reports.size(), 1);
    for (int i = 0; i < tables.size(); ++i)
        EXPECT_EQ(count(tables[i]), before[i]) << tables[i].toStdString();
    if (cache) {
        EXPECT_EQ(cache->size(), nodes);
    }
    // The entries stay for another try.
    EXPECT_EQ(wizard->edFatherBirthday->text(), QStringLiteral("12.03.1900"));
    EXPECT_EQ(wizard->dxChild.size(), 1u);
}

TEST_F(FamilyWizardTest, EmptyLastNamesAreRefused)
{
    // Two spaces, not an empty text, so the check has to trim before it decides.
    wizard->edMotherLastName->setText(QStringLiteral("  "));
    EXPECT_FALSE(wizard->SaveFamily());
    EXPECT_EQ(wizard->edMotherLastName->toolTip(), QStringLiteral("Please enter a value"));
    EXPECT_EQ(count(QStringLiteral("FAM")), 0);
}

// ---- the child dialog ----

TEST_F(FamilyWizardTest, ChildDisplayNameRules)
{
    // Builds a name item from its field code and the text used when the field is empty; the two
    // members in between play no part here.
    auto item = [](const char* code, const char* empty = "") {
        return TNameItem{QString::fromLatin1(code), QString(), QString(), QString::fromUtf8(empty)};
    };
    struct Case {
        QList<TNameItem> items;
        const char *last, *first, *maiden;
        const char* expected;
    };
    // In order: a maiden name equal to the last name is left out; the comparison ignores outer
    // spaces; two empty names also count as equal, so only "?" remains; items with no matching
    // field, such as NICK, vanish along with their empty text; and the parts follow the order of
    // the items, not of the fields.
    const Case cases[] = {
        {{item("SURN"), item("MAR_SURN")}, "Иванова", "", "Иванова", "Иванова"},
        {{item("SURN"), item("MAR_SURN")}, " Иванова ", "", "Иванова", "Иванова"},
        {{item("SURN", "?"), item("MAR_SURN", "(?)")}, "", "", "", "?"},
        {{item("SURN"), item("GIVN"), item("NICK", "nick"), item("ALIA", "alias")}, "Орлов", "Иван", "", "Орлов Иван"},
        {{item("GIVN"), item("SURN"), item("MAR_SURN")}, "Орлова", "Анна", "Смирнова", "Анна Орлова Смирнова"},
    };
    for (const Case& c : cases) {
        const QHash<QString, QString> fields = {{QStringLiteral("SURN"), QString::fromUtf8(c.last)},
                                                {QStringLiteral("GIVN"), QString::fromUtf8(c.first)},
                                                {QStringLiteral("MAR_SURN"), QString::fromUtf8(c.maiden)}};
        EXPECT_EQ(childDisplayName(c.items, fields), QString::fromUtf8(c.expected)) << c.expected;
    }
    // The parent's rule: untrimmed texts, unbound items give their empty value.
    EXPECT_EQ(parentDisplayName({item("SURN"), item("NICK", "-"), item("MAR_SURN")},
                                {{QStringLiteral("SURN"), QStringLiteral("Орлова")}, {QStringLiteral("MAR_SURN"), QStringLiteral("Орлова")}}),
              QStringLiteral("Орлова - Орлова"));
}

TEST_F(FamilyWizardTest, ChildDialogRefusesOkWithoutSexOrNames)
{
    TfmChild d;
    d.show();
    d.accept();
    EXPECT_TRUE(d.isVisible());
    // One attempt marks both problems, so the user sees them together instead of one after the
    // other.
    EXPECT_EQ(d.cbSex->toolTip(), QStringLiteral("Please enter a value"));
    EXPECT_EQ(d.edLastName->toolTip(), QStringLiteral("Specify the Lastname or Firstname."));
    d.setSexIndex(1);
    // With the sex chosen, the missing names alone still keep the dialog open, while the mark on
    // the sex field is gone.
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.cbSex->toolTip(), QString());
    // A first name is enough; the last name may stay empty.
    d.edFirstName->setText(QStringLiteral("Анна"));
    d.accept();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

} // namespace
} // namespace kl::test

namespace kl::test {
namespace {

// Takes a child through the full round: appendChild stores it, fillChildDialog loads it into a
// fresh dialog and updateChild writes it back to the same row.
TEST_F(FamilyWizardTest, EditingAChildKeepsItsSexPhotoAndDates)
{
    addChild(2, [this](TfmChild& d) {
        d.edFirstName->setText(QStringLiteral("Анна"));
        // Overrides the sex preset by tag 2. The indexes stand for the codes M, F and N in that
        // order, so 2 reads back as "N" and 0 further down as "M".
        d.setSexIndex(2);
        d.setAlive(false);
        type(d.edDeathday, QStringLiteral("1950"));
        QImage photo(kl::kPortraitWidth, kl::kPortraitHeight, QImage::Format_RGB32);
        photo.fill(Qt::red);
        d.setPhoto(photo);
    });
    TfmChild d;
    wizard->fillChildDialog(d, 0);
    EXPECT_EQ(d.sexCode(), QStringLiteral("N"));
    EXPECT_TRUE(d.fPhotoSet);
    EXPECT_FALSE(d.cbIsLife->isChecked());
    EXPECT_EQ(d.edDeathday->text(), QStringLiteral("1950"));
    // With a photo chosen, a change of sex leaves the dialog as it is.
    d.setSexIndex(0);
    EXPECT_TRUE(d.fPhotoSet);
    wizard->updateChild(0, d);
    EXPECT_EQ(wizard->dxChild[0].SEX, QStringLiteral("M"));
    // The photo has to survive the update as well, not just the loading into the dialog.
    EXPECT_FALSE(wizard->dxChild[0].info->Photo.isNull());
}

} // namespace
} // namespace kl::test

namespace kl::test {
namespace {

TEST_F(FamilyWizardTest, PastedPictureGoesThroughTheCropDialog)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QApplication::clipboard()->setImage(picture);
    TfmChild d;
    d.setSexIndex(0);
    // The click opens the crop dialog and waits for it, so the answer is queued beforehand.
    modals.push([](QDialog& crop) { return static_cast<int>(QDialog::Accepted); });
    d.bnPasteFoto->click();
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_TRUE(d.fPhotoSet);
    // The 800 by 600 picture was accepted without any adjustment, yet it has to come out at
    // exactly the portrait size.
    EXPECT_EQ(d.fPhoto.size(), QSize(kl::kPortraitWidth, kl::kPortraitHeight));
    // Cancelled: nothing changes.
    TfmChild e;
    // The clipboard still holds the picture, so this second dialog also gets as far as cropping.
    modals.push([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    e.bnPasteFoto->click();
    EXPECT_FALSE(e.fPhotoSet);
    // The clipboard is shared by the whole application, so the picture is removed before other
    // tests run.
    QApplication::clipboard()->clear();
}

} // namespace
} // namespace kl::test
