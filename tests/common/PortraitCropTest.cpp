// The portrait selection dialog, its selection view, the first crop frame
// and the stored portrait.
#include "common/ui/PortraitImage.h"
#include "common/ui/TScaleImage.h"
#include "common/ui/TfmSelectImage.h"
#include "support/ProjectFixture.h"
#include "support/Screenshot.h"
#include "support/TestPictures.h"

#include <QApplication>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

using namespace kl;

TEST(PortraitCrop, InitialFrame)
{
    struct Case {
        int w, h, l, t, r, b;
    };
    // The frames are given by their edges. The tall picture gets 536 - 25 = 511 by 714 - 25 = 689,
    // the wide one 430 - 20 = 410 by 574 - 20 = 554, both about 0.74 as wide as high.
    for (const Case& c : {Case{1000, 1500, 25, 25, 536, 714}, Case{1500, 1000, 20, 20, 430, 574}}) {
        const auto f = initialCropFrame(c.w, c.h);
        EXPECT_EQ(f.left, c.l);
        EXPECT_EQ(f.top, c.t);
        EXPECT_EQ(f.right, c.r);
        EXPECT_EQ(f.bottom, c.b);
    }
    // A frame never leaves a narrow picture.
    const auto narrow = initialCropFrame(100, 101);
    EXPECT_LE(narrow.right, 100);
    EXPECT_LE(narrow.bottom, 101);
}

TEST(PortraitCrop, FramesAndZoom)
{
    QImage photo(1000, 1500, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    TfmSelectImage dialog;
    for (QRect frame : {QRect(10, 10, 110, 146), QRect(20, 30, 880, 1172)}) {
        // The edges are left plus width and top plus height, here 10 + 110 = 120 for the first
        // frame. QRect::right() would give 119, one less.
        dialog.setPicture(photo, frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height());
        // Read back from the JPEG bytes, so the stored size is what counts: 110 x 146 is scaled up
        // and 880 x 1172 down to the same 220 x 293.
        const QImage stored = QImage::fromData(portraitJpeg(dialog.portrait()));
        EXPECT_EQ(stored.size(), QSize(220, 293));
    }
    struct Zoom {
        int position;
        const char* label;
    };
    // The three points fit a tenfold zoom for each 100 steps of the slider: 10% at -100, 100% at 0
    // and 1000% at 100.
    for (const Zoom z : {Zoom{-100, "1000 x 1500, 10%"}, Zoom{0, "1000 x 1500, 100%"}, Zoom{100, "1000 x 1500, 1000%"}}) {
        dialog.tbSource->setValue(z.position);
        // Called directly as well, so that the label check does not depend on the slider's own
        // signal.
        dialog.tbSourcePropertiesChange(z.position);
        EXPECT_EQ(dialog.lblFileInfo->text(), QString::fromLatin1(z.label));
        EXPECT_FALSE(dialog.fStretch);
    }
    // An empty frame keeps the portrait.
    const QImage before = dialog.portrait();
    dialog.setPicture(photo, 10, 10, 10, 10);
    EXPECT_EQ(dialog.portrait(), before);
}

TEST(PortraitCrop, ScaleImageClampsAndKeepsTheAspect)
{
    TScaleImage view;
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    view.setBitmap(picture);
    view.setSelectedRight(300);
    view.setSelectedBottom(400);
    // Right and bottom stand at the picture's full size, so the top edge has the whole height to
    // move in: 500 is cut to 400, and -5 is raised to 0.
    view.setSelectedTop(500);
    EXPECT_EQ(view.SelectedTop(), 400);
    view.setSelectedTop(-5);
    EXPECT_EQ(view.SelectedTop(), 0);
    QImage wide(1000, 800, QImage::Format_RGB32);
    view.setBitmap(wide);
    EXPECT_EQ(view.handleHalfSize(), 8);
    view.setBitmap(QImage(600, 2000, QImage::Format_RGB32));
    EXPECT_EQ(view.handleHalfSize(), 8);
    // A small picture gets smaller handles, 5 against 8 for the two larger ones.
    view.setBitmap(QImage(100, 100, QImage::Format_RGB32));
    EXPECT_EQ(view.handleHalfSize(), 5);
}

TEST(PortraitCrop, Screenshot)
{
    TfmSelectImage dialog;
    const QImage photo = test::studioPhoto(QSize(1200, 1600));
    const CropFrame f = initialCropFrame(1200, 1600);
    // All four edges move by the same offsets, 250 across and 150 down, so the frame keeps its
    // size.
    dialog.setPicture(photo, f.left + 250, f.top + 150, f.right + 250, f.bottom + 150);
    dialog.resize(960, 640);
    dialog.show();
    dialog.bnStretchClick();
    QApplication::processEvents();
    // Fitted after the events have run, when the shown dialog has taken its new size.
    dialog.FitImage();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(test::screenshotFolder() + QStringLiteral("/portrait-crop.png")));
    dialog.reject();
}

