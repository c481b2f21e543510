#include "common/utils/ClipboardPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace kl;

TEST(ClipboardPicture, PicturesCountTextDoesNot)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    clipboard->setImage(img);
    EXPECT_TRUE(ClipboardHasPicture());
    EXPECT_FALSE(ClipboardHasPicture(true)); // icon fields never paste
    clipboard->setText(QStringLiteral("text"));
    EXPECT_FALSE(ClipboardHasPicture());

    struct {
        const char* format;
        bool picture;
    } cases[] = {{"image/png", true}, {"image/jpeg", true}, {"image/gif", true}, {"image/bmp", true},
                 {"image/svg+xml", false}, {"text/html", false}, {"text/uri-list", false}};
    for (const auto& c : cases) {
        QMimeData data;
        data.setData(QString::fromLatin1(c.format), QByteArray("x"));
        EXPECT_EQ(MimeHasPicture(&data), c.picture) << c.format;
    }
    EXPECT_FALSE(MimeHasPicture(nullptr));
}
