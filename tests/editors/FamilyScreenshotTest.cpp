/*
 * Fills the family dialogs with sample data and saves a picture of each as a PNG. The fixture
 * stores a small set of people and one family; each test then prepares a dialog, sizes it and
 * hands it to shoot, which shows and saves it. The pictures are not compared with anything, so a
 * test fails only when a file can't be written or one of the few direct checks on the one-partner
 * family breaks. Most dialogs live in a block of their own, so one is destroyed before the next is
 * built.
 */
#include "PersonEditorFixture.h"

#include "common/strings/UIStrings.h"
#include "common/dates/TcxDateEditM.h"
#include "editors/PersonChoiceEdit.h"
#include "editors/TfmPersName.h"
#include "editors/family/TfmFam.h"
#include "editors/find/TfmFind.h"
#include "editors/search/TfmSearch.h"
#include "editors/twins/TfmTwins.h"
#include "editors/wizard/TfmChild.h"
#include "editors/wizard/TfmFamilyWizard.h"
#include "support/TestPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Shared sample data for the pictures. The tests pick people by their position in ids, so the
// order of the table in SetUp matters: 0 and 1 are the couple, 2 and 3 their children, and 5 is
// the man used for the family without a wife.
class FamilyScreenshotTest : public PersonEditorTest {
public:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        mainState().FirstChar = false;
        // Each row is full name, sex and birth year; the loop below gives everyone the birthday 12
        // May of that year.
        const char* const people[][3] = {{"Иванов Пётр Сергеевич", "M", "1871"},   {"Иванова Анна Петровна", "F", "1875"},
                                         {"Иванов Сергей Петрович", "M", "1898"},  {"Иванова Мария Петровна", "F", "1900"},
                                         {"Смирнов Алексей Ильич", "M", "1840"},   {"Кузнецов Олег Иванович", "M", "1869"},
                                         {"Сидорова Ольга Николаевна", "F", "1877"}, {"Орлов Николай Павлович", "M", "1702"}};
        for (const auto& p : people)
            ids << addPerson(QString::fromUtf8(p[0]), QString::fromLatin1(p[1]), true, addDate(QByteArray(p[2]).toInt(), 5, 12));
        const int f = addFamily(ids[0], ids[1]);
        addChild(f, ids[2]);
        addChild(f, ids[3]);
        // Only people with an even PERS_ID get a note, so lists show rows both with and without
        // one.
        exec(QStringLiteral("UPDATE PERS SET NOTES = 'Записан в метрической книге' WHERE PERS_ID % 2 = 0"));
        // Takes the surname as the text before the first space: in "Иванов Пётр Сергеевич" the
        // space is at position 7, so six characters are kept. A name without a space would give an
        // empty surname.
        exec(QStringLiteral("UPDATE PERS SET SURN = substr(DISPLAY_NAME, 1, instr(DISPLAY_NAME, ' ') - 1)"));
    }
    // Shows the widget, lets pending layout and paint events run, and only then grabs it; grabbing
    // earlier could catch an unfinished layout. The image format follows from the suffix of name,
    // so the name has to end in one, as in "find.png".
    void shoot(QWidget& w, const char* name)
    {
        w.show();
        QCoreApplication::processEvents();
        const QPixmap shot = w.grab();
        const QString folder = binDir() + QStringLiteral("../screenshots");
        // Saving does not create directories, so the folder is made first; mkpath also succeeds
        // when it already exists.
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + QString::fromLatin1(name))) << name;
    }
    QList<int> ids;
};

// A family whose wife is not known: its own wedding shows, the wife field is
// open and nothing is marked missing.
TEST_F(FamilyScreenshotTest, OnePartnerFamily)
{
    const int date = addDate(1898, 5, 13);
    // The display text is set explicitly because the editor is expected to show exactly this
    // string further down.
    exec(QStringLiteral("UPDATE DATES SET DATE_STR = '13.05.1898' WHERE DATE_ID = ?"), {{{}, date}});
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) VALUES (1, 1, 'Тула', "
                        "'Тула, Тульская губерния, Россия')"));
    // Has to be read before the next insert on this connection, since addFamily below would
    // replace the value.
    const QVariant place = conn().lastInsertId();
    // The null second partner is what makes the wife unknown.
    const int famId = addFamily(ids[5], QVariant());
    exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ?, PLACE_START_ID = ?, NOTES = 'Имя жены в метрике не указано.' "
                        "WHERE FAM_ID = ?"),
         {{{}, date}, {{}, place}, {{}, famId}});
    // The wedding event uses the same date and place rows as the family, so both tell the same
    // story.
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID) VALUES (83, ?, ?, ?)"),
         {{{}, ids[5]}, {{}, date}, {{}, place}});
    TfmFam fam;
    fam.prepare(TfmFam::ModeEdit, famId);
    EXPECT_EQ(fam.edFamRegDate->text(), QStringLiteral("13.05.1898"));
    fam.resize(620, 560);
    EXPECT_TRUE(fam.SaveFamily());
    // An empty tooltip means the open wife field was not marked as missing. The save runs before
    // the picture so that such a mark would also be visible in it.
    EXPECT_EQ(fam.cbPers2->toolTip(), QString());
    shoot(fam, "family-editor-one-partner.png");
}

TEST_F(FamilyScreenshotTest, FamilyDialogs)
{
    {
        TfmFam fam;
        // Has no WHERE clause, so it relies on the family added in SetUp being the only one.
        const int famId = scalar(QStringLiteral("SELECT FAM_ID FROM FAM")).toInt();
        fam.prepare(TfmFam::ModeEdit, famId);
        fam.cbType->setCurrentIndex(0);
        type(fam.edFamRegDate, QStringLiteral("12.05.1895"));
        type(fam.edFamRegPlace, QStringLiteral("Тула, Россия"));
        fam.edNotes->setPlainText(QStringLiteral("Венчались в Успенском соборе."));
        fam.resize(620, 560);
        shoot(fam, "family-editor.png");
    }
    {
        // The person in question is ids[3], born in 1900. Against that year the men of SetUp fall
        // on both sides of these limits: 1840 gives 60 years, 1898 gives 2 and 1702 gives 198.
        mainState().FatherAgeMin = 10;
        mainState().FatherAgeMax = 120;
        TfmSearch d;
        d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("FATHER"), ids[3], -1}, false);
        d.resize(900, 420);
        shoot(d, "pick-persons.png");
    }
    {
        // The album ids are written out because the documents below refer to 2 and 3 by number;
        // album 1, their parent, has to exist already.
        exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, SORT_NO) VALUES (2, 1, 'Свадьба', 2), "
                            "(3, 1, 'Метрики', 3)"));
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(0xe8, 0xdc, 0xc0));
        {
            // The inner block ends the painter before the image is encoded, so that all drawing is
            // finished by then.
            QPainter p(&picture);
            p.setBrush(QColor(0x8a, 0x6a, 0x4a));
            p.drawEllipse(QRect(110, 40, 100, 120));
            p.fillRect(QRect(60, 170, 200, 70), QColor(0x5a, 0x4a, 0x3a));
        }
        const QByteArray jpeg = encodedPicture(picture, "jpeg", 90);
        const char* const docs[][2] = {{"Свадебное фото", "2"}, {"Дом в Туле", "1"}, {"Метрика Сергея", "3"}, {"Портрет", "2"}};
        for (const auto& d : docs)
            exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT, IMAGE_FOTO) VALUES (?, ?, ?, 'jpg', ?)"),
                 {{{}, QByteArray(d[1]).toInt()}, {{}, QString::fromUtf8(d[0])}, {{}, QString::fromUtf8(d[0])}, {{}, jpeg}});
        TfmSearch d;
        d.PrepareKind(SearchKindId::Document, -1, {}, true);
        d.showDocView(1);
        d.resize(900, 480);
        shoot(d, "pick-documents.png");
    }
}

TEST_F(FamilyScreenshotTest, WizardChildTwinsFindAndName)
{
    {
        TfmFamilyWizard w;
        w.edFatherLastName->setText(QStringLiteral("Иванов"));
        w.edFatherFirstName->setText(QStringLiteral("Пётр"));
        w.edMotherLastName->setText(QStringLiteral("Иванова"));
        w.edMotherFirstName->setText(QStringLiteral("Анна"));
        w.edBirthLastName->setText(QStringLiteral("Петрова"));
        // Tag 1 presets a son and tag 2 a daughter, so only the first name and birthday are left
        // to fill in. The children stay in the wizard; nothing is saved here.
        for (int tag : {1, 2}) {
            TfmChild c;
            w.presetChild(c, tag);
            c.edFirstName->setText(tag == 1 ? QStringLiteral("Сергей") : QStringLiteral("Мария"));
            type(c.edBirthDay, tag == 1 ? QStringLiteral("03.04.1898") : QStringLiteral("17.09.1900"));
            w.appendChild(c);
        }
        w.resize(1120, 640);
        shoot(w, "family-wizard.png");
    }
    {
        TfmChild c;
        c.setWindowTitle(GetUIString(LocRes::sAddChild));
        // This dialog did not go through presetChild, so sex and names are all set by hand.
        c.setSexIndex(1);
        c.edLastName->setText(QString());
        c.edFirstName->setText(QStringLiteral("Мария"));
        c.edMiddleName->setText(QStringLiteral("Петровна"));
        c.edBirthLastName->setText(QStringLiteral("Иванова"));
        type(c.edBirthDay, QStringLiteral("17.09.1900"));
        c.resize(560, 380);
        shoot(c, "child.png");
    }
    {
        TfmTwins t;
        t.load(ids[2]);
        t.data.setTick(0, 1, true);
        t.data.setTick(1, 1, true);
        t.data.groups[0].typeId = 1;
        // The ticks and the type were written straight into data, so the dialog has to be
        // refreshed before it is grabbed.
        t.refresh();
        shoot(t, "twins.png");
    }
    {
        TfmFind f;
        f.edLastName->setText(QStringLiteral("Иван"));
        f.bnFindAllClick();
        shoot(f, "find.png");
    }
    {
        TfmPersName n;
        // Comes before an entry of cbType is chosen, since an index is of no use to a combo box
        // without entries.
        n.openTypes();
        n.setWindowTitle(GetUIString(LocRes::sAddName));
        n.cbType->setCurrentIndex(0);
        n.edLastName->setText(QStringLiteral("Петрова"));
        n.edFirstName->setText(QStringLiteral("Анна"));
        shoot(n, "pers-name.png");
    }
}

} // namespace
} // namespace kl::test
