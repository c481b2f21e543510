// The document editor as a user sees it, written to build/screenshots: a
// family photograph with one person's face marked.
#include "common/MainState.h"
#include "common/ui/TScaleImage.h"
#include "editors/PlaceFieldController.h"
#include "places_docs/documents/TfmDoc.h"
#include "support/DmTestProject.h"
#include "support/InterfaceLanguages.h"
#include "support/TestPictures.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>

using namespace kl;

namespace {

// Builds a small project around a drawn photograph and saves pictures of the document editor
// showing it. The photograph is written as a JPEG into a temporary documents folder, and the
// database rows link it to an album, a date, a place, three persons, their family and a free text.
// The marked areas in those rows are pixel positions that fit the drawn figures, so the drawing
// and the numbers have to change together. The editor is then opened anew for each interface
// language, and the shared state changed at the start is put back at the end.
class DocEditorScreenshotTest : public test::DmTestProject {};

// An old studio photograph: a couple with a child before a painted backdrop.
QImage familyPhoto()
{
    QImage img(900, 640, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, 640);
    back.setColorAt(0, QColor(0xc9, 0xb2, 0x8a));
    back.setColorAt(1, QColor(0x8a, 0x70, 0x4c));
    p.fillRect(img.rect(), back);
    // Without a pen the figures and the floor are filled shapes with no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9a, 0x82, 0x5c));
    p.drawRect(0, 470, 900, 170);
    // Draws one figure from its centre line, top edge and size, with the head after the body so
    // that it covers the neck. For the first figure, 300, 130, 230, 480, the body starts at y 226
    // and the head is centred at 300, 190 with radii 46 and 60, so it reaches down to y 250.
    auto person = [&](int cx, int top, int width, int height, QColor coat) {
        p.setBrush(coat);
        QPainterPath body;
        body.moveTo(cx - width / 2, top + height);
        body.quadTo(cx - width / 2, top + height / 4, cx, top + height / 5);
        body.quadTo(cx + width / 2, top + height / 4, cx + width / 2, top + height);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(QColor(0xe8, 0xcf, 0xae));
        p.drawEllipse(QPoint(cx, top + height / 8), width / 5, height / 8);
        p.setBrush(QColor(0x4a, 0x38, 0x28));
        // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse,
        // which forms the hair.
        p.drawChord(QRect(cx - width / 5, top, 2 * width / 5, height / 6), 0, 180 * 16);
    };
    person(300, 130, 230, 480, QColor(0x3b, 0x33, 0x2c));
    person(600, 170, 210, 440, QColor(0x5c, 0x4a, 0x52));
    // Drawn last because the child stands in front: it spans x 395 to 515 and overlaps both
    // adults, who reach to 415 and begin at 495.
    person(455, 330, 120, 250, QColor(0x6e, 0x5e, 0x48));
    p.setPen(QPen(QColor(0xf2, 0xe6, 0xd0), 6));
    // With a brush still set, the frame's rectangle would be filled and cover the whole picture.
    p.setBrush(Qt::NoBrush);
    p.drawRect(img.rect().adjusted(10, 10, -10, -10));
    return img;
}

} // namespace

TEST_F(DocEditorScreenshotTest, ScreenshotOfTheDocumentEditor)
{
    // Fixes the default locale, so that text formatted with it does not follow the machine's
    // settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    PlaceFieldController::setOnlineForTests(0);
    const QString docs = tempDir->file(QStringLiteral("proj_files"));
    QDir().mkpath(docs);
    // mainState() outlives this test, so the old path is kept and put back at the end.
    const QString saved = mainState().fProjectDocPath;
    mainState().fProjectDocPath = docs;

    const QString photo = QDir(docs).filePath(QStringLiteral("Petrov family 1912.jpg"));
    // Ends the test if the file cannot be written, as the editor would have no photograph to show.
    ASSERT_TRUE(test::writeBytes(photo, test::encodedPicture(familyPhoto(), "jpeg", 90)));
    exec(QStringLiteral("UPDATE ALBUM SET ALBUM_NAME = 'All documents' WHERE ALBUM_ID = 1"));
    exec(QStringLiteral("INSERT INTO ALBUM (PARENT_ID, ALBUM_NAME, SORT_NO, IMAGE_INDEX) VALUES (1, 'Family photographs', 2, 34)"));
    const int album = static_cast<int>(conn().lastInsertId());
    const int ivan = addPerson(QStringLiteral("Ivan Petrovich Petrov"));
    const int maria = addPerson(QStringLiteral("Maria Sergeevna Petrova"), QStringLiteral("F"));
    const int olga = addPerson(QStringLiteral("Olga Ivanovna Petrova"), QStringLiteral("F"));
    const int fam = addFamily(ivan, maria);
    addChild(fam, olga);
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH, FILE_EXT, DOC_NAME, NOTES, FILE_PATH_BACK) "
                        "VALUES (?, 'Petrov family 1912', ?, 'JPG', 'The Petrov family in the studio of A. Lebedev, Tula', "
                        "'Cabinet card; on the back: \"To dear mother, Easter 1912\".', '')"),
         {{{}, album}, {{}, photo}});
    const int doc = static_cast<int>(conn().lastInsertId());
    const int date = addDate(1912, 4, 7);
    exec(QStringLiteral("UPDATE DATES SET DATE_STR = '07.04.1912' WHERE DATE_ID = ?"), {{{}, date}});
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME, CREATE_DATE) "
                        "VALUES (1, 6, 'Tula', 'Tula', 'Russia, Tula Oblast, Tula', now())"));
    const int tula = static_cast<int>(conn().lastInsertId());
    // The document was inserted before its date and place existed, so both are filled in
    // afterwards.
    exec(QStringLiteral("UPDATE DOC SET DATE_ID = ?, PLACE_ID = ? WHERE DOC_ID = ?"), {{{}, date}, {{}, tula}, {{}, doc}});
    // The rectangles enclose the drawn heads. Ivan's head covers x 254 to 346 and y 130 to 250,
    // within 220 to 380 and 110 to 330; Olga's covers 431 to 479 and 330 to 392, within 405 to 505
    // and 310 to 440. Maria is linked without an area, with SEL_DOC 0 and zeros.
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM) VALUES "
                        "(?, ?, 1, 220, 380, 110, 330), (?, ?, 0, 0, 0, 0, 0), (?, ?, 1, 405, 505, 310, 440)"),
         {{{}, ivan}, {{}, doc}, {{}, maria}, {{}, doc}, {{}, olga}, {{}, doc}});
    exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID, SEL_DOC) VALUES (?, ?, 0)"), {{{}, fam}, {{}, doc}});
    exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM) "
                        "VALUES (?, 'Painted backdrop of the Lebedev studio', 0, 0, 0, 0, 0)"),
         {{{}, doc}});

    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    test::inEachLanguage([&](const test::InterfaceLanguage& language) {
        // Created inside the callback, so each language gets a newly built editor and no state
        // from the one before.
        TfmDoc d;
        d.LoadDocument(doc);
        d.resize(1100, 660);
        d.show();
        QApplication::processEvents();
        d.lcDocumentGroup2->setCurrentIndex(1);
        d.setCurrentLink(0);
        // The tab and link changes are processed before the selection is checked and the picture
        // taken.
        QApplication::processEvents();
        EXPECT_FALSE(d.imgSource->NoSelect());
        // The language's suffix goes into the file name, so one language does not overwrite
        // another's picture.
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/document-editor%1.png").arg(QString::fromStdString(language.suffix()))));
        // The first tab is photographed for one language only, since its file name carries no
        // suffix.
        if (language.locale == 0) {
            d.lcDocumentGroup2->setCurrentIndex(0);
            QApplication::processEvents();
            EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/document-editor-basic.png")));
        }
        // Both flags are cleared so that the editor closes as unmodified; no answer is prepared
        // here for a question about saving.
        d.fModified = false;
        d.fUserEdited = false;
        d.reject();
    });
    mainState().fProjectDocPath = saved;
    PlaceFieldController::setOnlineForTests(-1);
}
