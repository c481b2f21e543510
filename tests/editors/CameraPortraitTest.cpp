#include "PersonEditorFixture.h"

#include "common/ui/PortraitImage.h"
#include "editors/wizard/TfmChild.h"
#include "editors/wizard/TfmFamilyWizard.h"
#include "platform/camera/Camera.h"
#include "platform/image/DataImage.h"
#include "support/InterfaceLanguages.h"
#include "support/ProjectFixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <map>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

class CameraPortraitTest : public PersonEditorTest {
public:
    void TearDown() override
    {
        camera::clearStandIn();
        PersonEditorTest::TearDown();
    }
    // What a web camera sees: a head and shoulders before a wall, wider than tall.
    static QImage cameraFrame()
    {
        QImage img(640, 480, QImage::Format_RGB32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient wall(0, 0, 0, 480);
        wall.setColorAt(0, QColor(0xd8, 0xcf, 0xc0));
        wall.setColorAt(1, QColor(0xa8, 0x9f, 0x90));
        p.fillRect(img.rect(), wall);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x4f, 0x7f));
        p.drawRoundedRect(QRectF(190, 330, 260, 200), 90, 90);
        p.setBrush(QColor(0xe8, 0xbe, 0x9c));
        p.drawRect(QRectF(295, 280, 50, 60));
        p.drawEllipse(QRectF(250, 120, 140, 180));
        p.setBrush(QColor(0x5a, 0x3a, 0x22));
        p.drawChord(QRectF(245, 105, 150, 120), 0, 180 * 16);
        return img;
    }
    // The capture dialog's step: checks the live view shows the frame, then
    // presses the button as the user does.
    static int takeIt(QDialog& d)
    {
        auto& capture = dynamic_cast<camera::CaptureDialog&>(d);
        EXPECT_FALSE(capture.view->pixmap().isNull());
        EXPECT_TRUE(capture.bnTake->isEnabled());
        capture.bnTake->click();
        return capture.result();
    }
};

TEST_F(CameraPortraitTest, WithoutACameraEveryItemSaysSoInTheLanguageAndChangesNothing)
{
    camera::setStandIn(QImage());
    const int p = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Иван"), QString());
    TfmPers& e = open(1, {}, -1, -1, p);
    TfmChild child;
    child.setSexIndex(0);
    TfmFamilyWizard wizard;
    const std::map<int, QString> noCamera = {{kEnglish.locale, QStringLiteral("No camera found")},
                                             {kRussian.locale, QStringLiteral("Камера не найдена")},
                                             {kUkrainian.locale, QStringLiteral("Камеру не знайдено")}};
    const std::pair<const char*, std::function<void()>> items[] = {
        {"person editor", [&] { e.bnImgCamera->trigger(); }},
        {"child dialog", [&] { child.bnCameraFoto->click(); }},
        {"wizard", [&] { wizard.findChild<QPushButton*>(QStringLiteral("bnFatherCamera"))->click(); }},
    };
    inEachLanguage([&](const InterfaceLanguage& l) {
        for (const auto& [name, run] : items) {
            SCOPED_TRACE(name);
            messages.clearAsked();
            messages.answer(ui::Button::Ok);
            run();
            ASSERT_EQ(messages.asked().size(), 1u);
            EXPECT_EQ(messages.asked()[0].kind, QStringLiteral("message"));
            EXPECT_EQ(messages.asked()[0].text, noCamera.at(l.locale));
        }
    });
    EXPECT_EQ(modals.shown(), 0);
    EXPECT_TRUE(e.fPortraitItems.empty());
    EXPECT_FALSE(e.fModified);
    EXPECT_FALSE(child.fPhotoSet);
    EXPECT_FALSE(wizard.fFatherPhotoSet);
    ASSERT_TRUE(ok());
    EXPECT_TRUE(value(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p}}).isNull());
    EXPECT_EQ(count(QStringLiteral("PERS_AVAT")), 0);
}

TEST_F(CameraPortraitTest, PersonEditorAddsTheTakenPictureAtItsOwnSize)
{
    camera::setStandIn(cameraFrame());
    const int p = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Иван"), QString());
    TfmPers& e = open(1, {}, -1, -1, p);
    EXPECT_TRUE(e.bnImgCamera->isEnabled());
    EXPECT_FALSE(e.bnImgCamera->icon().isNull());

    // Cancelled: nothing changes.
    modals.push([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    e.bnImgCamera->trigger();
    EXPECT_TRUE(e.fPortraitItems.empty());
    EXPECT_FALSE(e.fModified);

    // Taken: the shown portrait, kept at the camera's size; the save stores it.
    modals.push(takeIt);
    e.bnImgCamera->trigger();
    EXPECT_EQ(modals.shown(), 2);
    ASSERT_EQ(e.fPortraitItems.size(), 1u);
    EXPECT_EQ(e.fPortraitIndex, 0);
    EXPECT_TRUE(e.fModified);
    ASSERT_TRUE(ok());
    const QImage stored = image::decodeDataImage(value(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p}}).toByteArray());
    EXPECT_EQ(stored.size(), QSize(640, 480));
    // The face in the middle, the wall at the corner.
    EXPECT_GT(stored.pixelColor(320, 200).red(), 200);
    EXPECT_LT(qAbs(stored.pixelColor(5, 5).red() - 0xd8), 16);
}

TEST_F(CameraPortraitTest, ChildDialogAndWizardCropTheTakenPictureAsALoadedOne)
{
    camera::setStandIn(cameraFrame());
    TfmChild child;
    child.setSexIndex(0);
    TfmFamilyWizard wizard;
    QPushButton* father = wizard.findChild<QPushButton*>(QStringLiteral("bnFatherCamera"));
    QPushButton* mother = wizard.findChild<QPushButton*>(QStringLiteral("bnMotherCamera"));
    ASSERT_TRUE(father && mother);
    EXPECT_FALSE(child.bnCameraFoto->text().isEmpty());
    EXPECT_EQ(father->text(), child.bnCameraFoto->text());

    struct Case {
        const char* name;
        QPushButton* button;
        std::function<bool()> set;
        std::function<QImage()> photo;
    };
    const Case cases[] = {
        {"child", child.bnCameraFoto, [&] { return child.fPhotoSet; }, [&] { return child.fPhoto; }},
        {"father", father, [&] { return wizard.fFatherPhotoSet; }, [&] { return wizard.fFatherPhoto; }},
        {"mother", mother, [&] { return wizard.fMotherPhotoSet; }, [&] { return wizard.fMotherPhoto; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The crop dialog cancelled after the picture was taken: nothing set.
        modals.push(takeIt);
        modals.push([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        k.button->click();
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_FALSE(k.set());
        // Taken and cropped: the portrait frame's size.
        modals.push(takeIt);
        modals.push([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
        k.button->click();
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_TRUE(k.set());
        EXPECT_EQ(k.photo().size(), QSize(kPortraitWidth, kPortraitHeight));
    }
}

TEST_F(CameraPortraitTest, CaptureDialogScreenshot)
{
    camera::setStandIn(cameraFrame());
    const int p = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Иван"), QString());
    TfmPers& e = open(1, {}, -1, -1, p);
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    shipped.use(kRussian.locale);
    modals.push([](QDialog& d) {
        auto& capture = dynamic_cast<camera::CaptureDialog&>(d);
        capture.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(capture.windowTitle(), QStringLiteral("Камера"));
        EXPECT_EQ(capture.bnTake->text(), QStringLiteral("Сделать снимок"));
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(capture.grab().save(folder + QStringLiteral("/camera-capture.png")));
        return static_cast<int>(QDialog::Rejected);
    });
    e.bnImgCamera->trigger();
    EXPECT_EQ(modals.shown(), 1);
}

} // namespace
} // namespace kl::test
