// Pictures of the person editor and the portrait crop dialog, for the README.
#include "PersonEditorFixture.h"

#include "editors/person/PersonRules.h"
#include "common/ui/PortraitImage.h"
#include "support/ProjectFixture.h"
#include "support/Screenshot.h"
#include "support/TestPictures.h"

#include <QPixmap>

namespace kl::test {

// Builds a fully described person in the database, opens the editor on it and saves a picture of
// the window. Only the file's saving is checked, not how the picture looks.
TEST_F(PersonEditorTest, ScreenshotOfThePersonEditor)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO CEMETERY (CEMETERY_ID, CEMETERY_NAME) VALUES (2, 'Vvedenskoye cemetery')"));
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, LONG_NAME, GOOGLE_NAME) VALUES (1, 'Tula, Russia', 'Tula, Tula Oblast, Russia')"));
    // The key is read straight after its own insert, as the next insert replaces the last inserted
    // id.
    const int tula = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, LONG_NAME, GOOGLE_NAME) VALUES (1, 'Moscow, Russia', 'Moscow, Russia')"));
    const int moscow = static_cast<int>(conn().lastInsertId());
    const int born = addTypedDate(12, 3, 1900, QStringLiteral("12.03.1900"));
    const int died = addTypedDate(1, 1, 1950, QStringLiteral("01.01.1950"));
    const int p = addNamedPerson(QStringLiteral("Ivanov"), QStringLiteral("Pyotr"), QStringLiteral("Sergeyevich"));
    const QImage photo = cropPortrait(studioPhoto(QSize(600, 800)), CropFrame{75, 60, 525, 660});
    // The life span is written by hand and has to agree with the two dates: 12.03.1900 to
    // 01.01.1950 is 49 full years.
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Ivanov Pyotr Sergeyevich', IS_LIFE = 0, BIRTH_DATE_ID = ?, BIRTH_PLACE_ID = ?, "
                        "DEAD_DATE_ID = ?, DEAD_PLACE_ID = ?, LIFE_TIME = 49, IMAGE_FOTO = ?, NOTES = 'Engineer at the Tula arms works.' "
                        "WHERE PERS_ID = ?"),
         {{{}, born}, {{}, tula}, {{}, died}, {{}, moscow}, {{}, portraitJpeg(photo)}, {{}, p}});
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 12, 'Engineer'), (?, 8, 'II-MЮ 612345'), "
                        "(?, 18, '+7 487 222-33-44')"),
         {{{}, p}, {{}, p}, {{}, p}});
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_NUMBER) VALUES (?, 7, 2)"), {{{}, p}});
    // Renames five fact types for the picture. ELSE keeps the other names; without it they would
    // become NULL.
    exec(QStringLiteral("UPDATE FACT_TYPE SET FACT_TYPE_NAME = CASE FACT_TYPE_ID WHEN 7 THEN 'Number of marriages' WHEN 8 THEN "
                        "'Document number' WHEN 12 THEN 'Occupation' WHEN 17 THEN 'Residence' WHEN 18 THEN 'Phone' ELSE FACT_TYPE_NAME END"));
    TfmPers& e = open(1, {}, -1, -1, p);
    e.resize(1000, 900);
    // The burial details are put straight into the open window and are never stored.
    e.fCemeteryId = 2;
    e.edCemetery->setText(QStringLiteral("Vvedenskoye cemetery"));
    e.edCemeteryNo->setText(QStringLiteral("14"));
    e.edDeathCaus->setText(QStringLiteral("pneumonia"));
    e.edFuneralDay->setText(QStringLiteral("04.01.1950"));
    e.edFuneralPlace->setText(QStringLiteral("Moscow, Russia"));
    // Lets pending resize and layout events run, so that the picture shows the window at its new
    // size.
    QApplication::processEvents();
    const QPixmap shot = e.grab();
    EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/person-editor.png")));
    // Clears the changed mark, so that closing asks no question about saving the fields filled in
    // above.
    e.fModified = false;
    e.reject();
}

} // namespace kl::test
