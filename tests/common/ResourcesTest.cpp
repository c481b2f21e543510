/*
 * Checks the resources built into the program and the icons and type names found by file
 * extension. The ways of reading a resource, as text, as lines, into a stream or as raw bytes, are
 * held against one another, so a change in one that the others do not follow shows up here. The
 * icon tests compare with Qt's own MIME data, as names vary with the system.
 */
#include "common/utils/ResUnit.h"
#include "common/utils/ShellIconUtils.h"
#include "platform/core/Error.h"
#include "platform/shell/FileIcons.h"

#include <QBuffer>
#include <QImage>
#include <QMimeDatabase>

#include <gtest/gtest.h>

using namespace kl;

TEST(ResourcesTest, TemplatesReadAllThreeWays)
{
    const char* names[] = {"DRAG_REPORT", "DRAG_NODE_TREE", "DRAG_NODE_SETUP",
                           "MAP_GOOGLE_DETAIL", "MAP_YANDEX_DETAIL", "MAP_YANDEX_DETAIL_EN",
                           "MAP_GOOGLE_MAIN", "MAP_YANDEX_MAIN", "MAP_YANDEX_MAIN_EN"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        const QString name = QString::fromLatin1(n);
        const QString text = ResourceToString(name);
        EXPECT_FALSE(text.isEmpty());
        // The old line must be gone afterwards: the list is replaced, not added to. Joining drops
        // the last line feed, so one is put back before the comparison with the whole text.
        QStringList lines{QStringLiteral("old line")};
        ResourceToStrings(name, lines);
        EXPECT_EQ(lines.join(u'\n') + u'\n', text);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ResourceToStream(name, buffer);
        EXPECT_EQ(QString::fromUtf8(bytes), text);
    }
}

TEST(ResourcesTest, StreamIsWrittenFromItsCurrentPosition)
{
    QByteArray bytes("0123456789");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    // The four bytes before the position must stay. The resource has to cover the six old digits
    // after it, or their rest would spoil the comparison.
    buffer.seek(4);
    ResourceToStream(QStringLiteral("DRAG_NODE_TREE"), buffer);
    const QByteArray resource = ResourceBytes(QStringLiteral("DRAG_NODE_TREE"));
    EXPECT_EQ(bytes.left(4), QByteArray("0123"));
    EXPECT_EQ(bytes.mid(4), resource);
}

TEST(ResourcesTest, UnknownNamesThrowNamingThem)
{
    for (const QString& name : {QStringLiteral("NO_SUCH_RESOURCE"), QString()}) {
        try {
            ResourceToString(name);
            ADD_FAILURE() << "no exception";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(name));
        }
        QStringList lines;
        EXPECT_THROW(ResourceToStrings(name, lines), Error);
    }
}

TEST(ResourcesTest, TextDecodingFollowsTheByteOrderMark)
{
    EXPECT_EQ(DecodeResourceText(QByteArray("\xEF\xBB\xBFД")), QStringLiteral("Д"));
    EXPECT_EQ(DecodeResourceText(QByteArray("Д")), QStringLiteral("Д"));
    // FF FE marks little-endian UTF-16, so the bytes 14 04 are read as 0x0414, the same letter as
    // in the two UTF-8 cases.
    EXPECT_EQ(DecodeResourceText(QByteArray("\xFF\xFE\x14\x04", 4)), QStringLiteral("Д"));
}

TEST(ResourcesTest, AboutPictureHasAlpha)
{
    QImage img;
    ASSERT_TRUE(img.loadFromData(ResourceBytes(QStringLiteral("img")), "PNG"));
    EXPECT_EQ(img.size(), QSize(590, 309));
    EXPECT_TRUE(img.hasAlphaChannel());
    // The corner and a point further in are fully transparent and a point near the middle fully
    // opaque, so a picture that merely has an alpha channel is not enough.
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(40, 95)), 0);
    EXPECT_EQ(qAlpha(img.pixel(300, 150)), 255);
}

TEST(ShellIconsTest, IconsAndTypeNamesByExtension)
{
    // The file does not exist: its extension decides.
    int width = -1;
    int height = -1;
    const QIcon pdf = GetAssocIcon(QStringLiteral("/no/such/folder/x.pdf"), 2, &width, &height);
    ASSERT_FALSE(pdf.isNull());
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 48);
    const QMimeType pdfType = QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf"));
    // An icon theme may lack the exact icon of a type, so its generic one is accepted too.
    EXPECT_TRUE(pdf.name() == pdfType.iconName() || pdf.name() == pdfType.genericIconName())
        << pdf.name().toStdString();
    // Type names are cut to 80 characters. Neither a wildcard in place of the name nor capitals in
    // the extension change the result.
    EXPECT_EQ(GetFileTypeName(QStringLiteral("x.pdf")), pdfType.comment().left(80));
    EXPECT_EQ(GetFileTypeName(QStringLiteral("*.PDF")), pdfType.comment().left(80));

    const QIcon unknown = GetSmallShellIcon(QStringLiteral("x.zzqqunknown"));
    ASSERT_FALSE(unknown.isNull());
    // Equal cache keys mean that both icons share the same data, not just the same look.
    EXPECT_EQ(unknown.cacheKey(), shell::FileIcons::genericIcon().cacheKey());
    EXPECT_EQ(GetFileTypeName(QStringLiteral("x.zzqqunknown")), QString());
    EXPECT_FALSE(GetAssocIcon(QStringLiteral("photo.jpg"), 0).isNull());
    EXPECT_FALSE(GetExtraLargeShellIcon(QStringLiteral("*.txt")).isNull());
}

TEST(ShellIconsTest, KindsAndExifAngles)
{
    EXPECT_EQ(ImageListKindSize(0), 32);
    EXPECT_EQ(ImageListKindSize(1), 16);
    EXPECT_EQ(ImageListKindSize(2), 48);
    EXPECT_EQ(ImageListKindSize(4), 256);
    // Angles are in degrees. Orientation 2 is a mirrored picture, which no turn can set right, and
    // 0 is outside the Exif range; both give 0.
    const std::pair<int, int> angles[] = {{1, 0}, {3, 180}, {6, 90}, {8, 270}, {2, 0}, {0, 0}};
    for (const auto& [orientation, angle] : angles)
        EXPECT_EQ(ExifOrientationToAngle(orientation), angle) << orientation;
}
