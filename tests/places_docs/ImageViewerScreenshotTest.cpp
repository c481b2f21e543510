// The image viewer as a user sees it, written to build/screenshots.
#include "places_docs/documents/ShowPreviewImages.h"
#include "common/MainState.h"
#include "common/ui/FramedPictureView.h"
#include "places_docs/documents/TfmPreviewImage.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"
#include "support/ProjectFixture.h"
#include "support/TestPictures.h"
#include "support/Wait.h"

#include <QApplication>
#include <QTest>
#include <functional>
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
    // Stays in force for all the shapes below, which are therefore filled without outlines.
    p.setPen(Qt::NoPen);
    // A draped column on the left and a chair.
    p.setBrush(QColor(0x8C, 0x74, 0x55));
    p.drawRect(QRect(60, 80, 90, 440));
    p.setBrush(QColor(0x5A, 0x44, 0x2E));
    p.drawRect(QRect(470, 360, 220, 30));
    // Draws one sitter centred on cx, with the head near top and the hem at y = 560. The dress
    // flag widens the hem by 70 on both sides instead of 10: cx 590 and width 150 give shoulders
    // from 515 to 665 and a hem from 445 to 735.
    const auto figure = [&](int cx, int top, int bodyWidth, const QColor& clothes, bool dress) {
        p.setBrush(QColor(0xE0, 0xC8, 0xA8));
        p.drawEllipse(QPoint(cx, top + 50), 42, 52);
        p.setBrush(QColor(0x3B, 0x2C, 0x1E));
        // Qt counts chord angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse, laid over the head as hair.
        p.drawChord(QRect(cx - 44, top - 4, 88, 70), 0, 180 * 16);
        p.setBrush(clothes);
        QPainterPath body;
        body.moveTo(cx - bodyWidth / 2, top + 130);
        // The control point lies 35 above the shoulder ends, and the curve rises half of that,
        // which gives rounded shoulders.
        body.quadTo(cx, top + 95, cx + bodyWidth / 2, top + 130);
        body.lineTo(cx + bodyWidth / 2 + (dress ? 70 : 10), 560);
        body.lineTo(cx - bodyWidth / 2 - (dress ? 70 : 10), 560);
        body.closeSubpath();
        p.drawPath(body);
    };
    // The sitters come after the column and the chair so that they stand in front of them.
    figure(330, 110, 170, QColor(0x2E, 0x2A, 0x28), false);
    figure(590, 190, 150, QColor(0x4A, 0x3A, 0x4E), true);
    QRadialGradient vignette(450, 320, 520);
    // Clear up to 0.6 of the radius, which is 312 pixels from the centre, then darker towards 520.
    // The corners are about 552 away and take the darkest colour. It is painted last so that it
    // shades the whole scene.
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0x20, 0x14, 0x08, 170));
    p.setBrush(vignette);
    p.drawRect(img.rect());
    return img;
}

// Runs the real viewer under a scripted modal handler and saves a grab of its window. The
// documents path is global state, so it is saved before a test and put back after it.
class ImageViewerScreenshotTest : public test::DmTestProject {
protected:
    // The viewer shows files only from inside the project's documents folder:
    // the Petrov project's, whatever an earlier test left open.
    void SetUp() override
    {
        // The base class goes first because tempDir is needed for the path set below.
        test::DmTestProject::SetUp();
        savedDocPath_ = mainState().fProjectDocPath;
        mainState().fProjectDocPath = tempDir->file(QStringLiteral("Petrov_files"));
    }
    void TearDown() override
    {
        // Restored before the base class takes the project down, the reverse of the order in
        // SetUp.
        mainState().fProjectDocPath = savedDocPath_;
        test::DmTestProject::TearDown();
    }
    // Opens the viewer on `docs` at `current` and writes what it shows to
    // build/screenshots/`name`; `check` looks at the viewer first.
    bool shoot(const QList<int>& docs, int current, const QString& name, const std::function<void(TfmPreviewImage&)>& check)
    {
        // The handler runs in place of the dialog's own modal loop, while ShowPreviewImages waits
        // for its answer. If the viewer never opens or the file cannot be saved, shot stays false
        // and the caller's check fails.
        ui::ScriptedModals modals;
        bool shot = false;
        modals.push([&](QDialog& d) {
            auto& v = static_cast<TfmPreviewImage&>(d);
            v.show();
            v.resize(1100, 820);
            // The resize has to reach the layout before the checks and the grab, otherwise they
            // would see the old geometry.
            QApplication::processEvents();
            // A failed ASSERT inside check leaves just that lambda, so the picture is still
            // written and can be looked at.
            check(v);
            // The parts are joined without a separator, so binDir() has to end in a slash.
            const QString folder = test::binDir() + QStringLiteral("../screenshots");
            QDir().mkpath(folder);
            shot = v.grab().save(folder + QLatin1Char('/') + name);
            v.hide();
            return static_cast<int>(QDialog::Accepted);
        });
        ShowPreviewImages(conn(), docs, current, false);
        return shot;
    }

private:
    QString savedDocPath_;
};

} // namespace

TEST_F(ImageViewerScreenshotTest, ScreenshotOfTheImageViewerWithMarks)
{
    // Fixes the language and number formats, so the screenshot does not depend on the machine's
    // locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Stored settings from an earlier run would change how the viewer and its marks look, so both
    // keys are dropped before it opens.
    Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
    Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmPreviewImage"));
    const QString docs = tempDir->file(QStringLiteral("Petrov_files"));
    const QString file = QDir(docs).filePath(QStringLiteral("Petrov couple 1912.jpg"));
    ASSERT_TRUE(test::writeBytes(file, test::encodedPicture(studioPhotograph(), "jpeg", 92)));
    const int date = addDate(1912, 4, 14);
    exec(QStringLiteral("UPDATE DATES SET DATE_STR = '14.04.1912' WHERE DATE_ID = ?"), {{{}, date}});
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) "
                        "VALUES (1, 6, 'Tula', 'Tula, Tula Governorate, Russian Empire')"));
    // Has to be read before the DOC row is inserted, because the next insert on the connection
    // replaces the value.
    const qint64 place = conn().lastInsertId();
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, DATE_ID, PLACE_ID, ROTATE) "
                        "VALUES (1, 'Ivan and Anna Petrov on their wedding day', ?, 'JPG', ?, ?, 0)"),
         {{{}, file}, {{}, date}, {{}, place}});
    const int doc = static_cast<int>(conn().lastInsertId());
    const int ivan = addPerson(QStringLiteral("Petrov Ivan Sergeevich"));
    const int anna = addPerson(QStringLiteral("Petrova (Sokolova) Anna Mikhailovna"), QStringLiteral("F"));
    // Stores the right and bottom edges as left + width and top + height, because QRect::right()
    // and bottom() are one less. The first mark, at 235 with width 195, is stored with 430 as its
    // right edge.
    const auto mark = [&](int pers, QRect r) {
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                            "VALUES (?, ?, 1, ?, ?, ?, ?)"),
             {{{}, pers}, {{}, doc}, {{}, r.left()}, {{}, r.top()}, {{}, r.left() + r.width()},
              {{}, r.top() + r.height()}});
    };
    // Both marks use the photograph's own pixels and follow the figure() calls above: this head
    // spans about 288 to 372 across and 108 to 212 down, well inside the frame.
    mark(ivan, QRect(235, 95, 195, 150));
    mark(anna, QRect(500, 175, 185, 150));
    exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                        "VALUES (?, 'Studio of A. Sokolov, Kievskaya street#Stamp on the back: No. 214', 1, "
                        "40, 470, 260, 600)"),
         {{{}, doc}});
    // Goes in the list ahead of the photograph to show that documents that are not pictures are
    // left out. Its path need not exist.
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT) VALUES (1, 'Letter', '/none.pdf', 'PDF')"));
    const int pdf = static_cast<int>(conn().lastInsertId());

    EXPECT_TRUE(shoot({pdf, doc}, doc, QStringLiteral("image-viewer.png"), [](TfmPreviewImage& v) {
        EXPECT_TRUE(v.bnNext->isEnabled());
        EXPECT_EQ(v.count(), 1);
        // Two marked people and one marked text make three frames.
        EXPECT_EQ(v.images()[0].frames.size(), 3);
    }));
}

// A cemetery plot plan kept as a Windows metafile, shown as a picture.
TEST_F(ImageViewerScreenshotTest, ScreenshotOfAMetafileDocument)
{
    Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmPreviewImage"));
    // Later rectangles cover earlier ones, so the lawn has to come first.
    std::vector<test::MetafileRect> plan = {
        {QRect(0, 0, 1600, 1000), QColor(0xD8, 0xE6, 0xC0)},   // lawn
        {QRect(0, 440, 1600, 120), QColor(0xC8, 0xC0, 0xB0)},  // main path
        {QRect(760, 0, 80, 1000), QColor(0xC8, 0xC0, 0xB0)},   // cross path
    };
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col) {
            // Columns 0 to 2 start at 80, 300 and 520, columns 3 and 4 at 900 and 1120. The jump
            // keeps the graves clear of the cross path, which runs from 760 to 840.
            const int x = (col < 3 ? 80 + col * 220 : 900 + (col - 3) * 220);
            const int y = row == 0 ? 120 : 640;
            plan.push_back({QRect(x, y, 140, 240), QColor(0x8A, 0x7A, 0x66)});
        }
    // Same place as row 1, column 1 of the loop above (80 + 220 = 300, and 640 down). It is added
    // last so that the red covers the grey.
    plan.push_back({QRect(300, 640, 140, 240), QColor(0xB0, 0x30, 0x30)}); // the family's grave
    const QString file = QDir(tempDir->file(QStringLiteral("Petrov_files"))).filePath(QStringLiteral("Plot plan.wmf"));
    ASSERT_TRUE(test::writeBytes(file, test::placeableWmf(1600, 1000, plan)));
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, ROTATE) "
                        "VALUES (1, 'Tula, Chulkovo cemetery: plot of the Petrov family', ?, 'WMF', 0)"),
         {{{}, file}});
    const int doc = static_cast<int>(conn().lastInsertId());
    EXPECT_TRUE(shoot({doc}, doc, QStringLiteral("wmf-document.png"), [](TfmPreviewImage& v) {
        EXPECT_EQ(v.count(), 1);
        ASSERT_FALSE(v.images().empty());
        // The drawing comes from a worker; the window answers meanwhile.
        auto* view = v.findChild<FramedPictureView*>(QStringLiteral("imgFront"));
        ASSERT_NE(view, nullptr);
        // A picture no wider than 48 does not count as the drawing yet. Waiting here keeps the
        // event loop running so that the worker's result can arrive.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->picture().width() > 48; }, kl::test::kWaitMs));
        EXPECT_GT(view->picture().width(), 400);
        // The family's grave, in its red, where the plan puts it.
        const QImage shown = view->picture();
        // The centre of the red grave is 300 + 70 = 370 across and 640 + 120 = 760 down on the
        // plan, scaled to whatever size was rendered. Multiplying before dividing keeps the
        // integer result precise.
        const QColor grave = shown.pixelColor(shown.width() * 370 / 1600, shown.height() * 760 / 1000);
        // The plan's red is 176 with green at 48; the limits leave room for blending when the
        // drawing is scaled.
        EXPECT_GT(grave.red(), 150);
        EXPECT_LT(grave.green(), 90);
    }));
}
