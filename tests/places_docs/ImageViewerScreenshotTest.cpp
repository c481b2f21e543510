// The image viewer as a user sees it, written to build/screenshots.
#include "places_docs/documents/ShowPreviewImages.h"
#include "places_docs/documents/TfmPreviewImage.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"
#include "support/ProjectFixture.h"
#include "support/TestPictures.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

using namespace kl;

namespace {

// An old studio photograph of a couple: a toned backdrop, a floor, two
// sitters drawn as figures, a vignette.
QImage studioPhotograph()
{
    QImage img(900, 640, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, 640);
    wall.setColorAt(0, QColor(0xC9, 0xB2, 0x8F));
    wall.setColorAt(0.7, QColor(0xA8, 0x8E, 0x6A));
    wall.setColorAt(1, QColor(0x6E, 0x58, 0x3E));
    p.fillRect(img.rect(), wall);
    p.fillRect(QRect(0, 500, 900, 140), QColor(0x7A, 0x62, 0x45));
    p.setPen(Qt::NoPen);
    // A draped column on the left and a chair.
    p.setBrush(QColor(0x8C, 0x74, 0x55));
    p.drawRect(QRect(60, 80, 90, 440));
    p.setBrush(QColor(0x5A, 0x44, 0x2E));
    p.drawRect(QRect(470, 360, 220, 30));
    const auto figure = [&](int cx, int top, int bodyWidth, const QColor& clothes, bool dress) {
        p.setBrush(QColor(0xE0, 0xC8, 0xA8));
        p.drawEllipse(QPoint(cx, top + 50), 42, 52);
        p.setBrush(QColor(0x3B, 0x2C, 0x1E));
        p.drawChord(QRect(cx - 44, top - 4, 88, 70), 0, 180 * 16);
        p.setBrush(clothes);
        QPainterPath body;
        body.moveTo(cx - bodyWidth / 2, top + 130);
        body.quadTo(cx, top + 95, cx + bodyWidth / 2, top + 130);
        body.lineTo(cx + bodyWidth / 2 + (dress ? 70 : 10), 560);
        body.lineTo(cx - bodyWidth / 2 - (dress ? 70 : 10), 560);
        body.closeSubpath();
        p.drawPath(body);
    };
    figure(330, 110, 170, QColor(0x2E, 0x2A, 0x28), false);
    figure(590, 190, 150, QColor(0x4A, 0x3A, 0x4E), true);
    QRadialGradient vignette(450, 320, 520);
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0x20, 0x14, 0x08, 170));
    p.setBrush(vignette);
    p.drawRect(img.rect());
    return img;
}

class ImageViewerScreenshotTest : public test::DmTestProject {};

} // namespace

TEST_F(ImageViewerScreenshotTest, ScreenshotOfTheImageViewerWithMarks)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
    Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmPreviewImage"));
    const QString docs = tempDir->file(QStringLiteral("Petrov_files"));
    const QString file = QDir(docs).filePath(QStringLiteral("Petrov couple 1912.jpg"));
    ASSERT_TRUE(test::writeBytes(file, test::encodedPicture(studioPhotograph(), "jpeg", 92)));
    const int date = addDate(1912, 4, 14);
    exec(QStringLiteral("UPDATE DATES SET DATE_STR = '14.04.1912' WHERE DATE_ID = ?"), {{{}, date}});
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) "
                        "VALUES (1, 6, 'Tula', 'Tula, Tula Governorate, Russian Empire')"));
    const qint64 place = conn().lastInsertId();
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, DATE_ID, PLACE_ID, ROTATE) "
                        "VALUES (1, 'Ivan and Anna Petrov on their wedding day', ?, 'JPG', ?, ?, 0)"),
         {{{}, file}, {{}, date}, {{}, place}});
    const int doc = static_cast<int>(conn().lastInsertId());
    const int ivan = addPerson(QStringLiteral("Petrov Ivan Sergeevich"));
    const int anna = addPerson(QStringLiteral("Petrova (Sokolova) Anna Mikhailovna"), QStringLiteral("F"));
    const auto mark = [&](int pers, QRect r) {
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                            "VALUES (?, ?, 1, ?, ?, ?, ?)"),
             {{{}, pers}, {{}, doc}, {{}, r.left()}, {{}, r.top()}, {{}, r.left() + r.width()},
              {{}, r.top() + r.height()}});
    };
    mark(ivan, QRect(235, 95, 195, 150));
    mark(anna, QRect(500, 175, 185, 150));
    exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                        "VALUES (?, 'Studio of A. Sokolov, Kievskaya street#Stamp on the back: No. 214', 1, "
                        "40, 470, 260, 600)"),
         {{{}, doc}});
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT) VALUES (1, 'Letter', '/none.pdf', 'PDF')"));
    const int pdf = static_cast<int>(conn().lastInsertId());

    ui::ScriptedModals modals;
    bool shot = false;
    modals.push([&](QDialog& d) {
        auto& v = static_cast<TfmPreviewImage&>(d);
        v.show();
        v.resize(1100, 820);
        QApplication::processEvents();
        EXPECT_TRUE(v.bnNext->isEnabled());
        EXPECT_EQ(v.count(), 1);
        EXPECT_EQ(v.images()[0].frames.size(), 3);
        const QString folder = test::binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        shot = v.grab().save(folder + QStringLiteral("/image-viewer.png"));
        v.hide();
        return static_cast<int>(QDialog::Accepted);
    });
    ShowPreviewImages(conn(), {pdf, doc}, doc, false);
    EXPECT_TRUE(shot);
}
