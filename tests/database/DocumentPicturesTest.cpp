// Adding documents: content checks, pictures, EXIF, progress, and the square
// thumbnails of published documents.
#include "DocumentFilesFixture.h"
#include "database/documents/DeleteDoc.h"
#include "database/documents/DocumentThumbnail.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/settings/Registry.h"
#include "platform/image/ImageFile.h"

#include <QFile>

using namespace kl;
using kl::test::DocumentFilesTest;
using kl::test::picture;

namespace {

// Returns a single-colour picture encoded as JPEG at quality 90. The default dark green is the
// colour isGreen() accepts, so a test that leaves the colour out can look for the picture inside a
// thumbnail with that check.
QByteArray jpeg(int w, int h, QColor color = Qt::darkGreen)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    return test::encodedPicture(img, "jpeg", 90);
}

// A file that cannot be opened gives empty bytes, the same as an empty file. The comparisons below
// are made with non-empty content, so a missing file still fails them.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The margin up to 240 allows for JPEG loss: a white area rarely decodes to exactly 255 in each
// channel.
bool isWhite(QRgb c)
{
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

// Wide limits around Qt::darkGreen (0, 128, 0), since scaling and encoding again as JPEG shift the
// values a little. White fails on red and blue.
bool isGreen(QRgb c)
{
    return qGreen(c) > 80 && qRed(c) < 60 && qBlue(c) < 60;
}

} // namespace

TEST_F(DocumentFilesTest, ASameNamedFileIsReusedOnlyWithTheSameContent)
{
    // two pictures of equal size and different content
    QByteArray first = jpeg(40, 30, Qt::red);
    // A JPEG stream ends with a two-byte end marker, so size() - 3 is the last byte before it.
    // Flipping its lowest bit changes the content but not the length, so a comparison by size
    // alone would take the two files for the same one.
    QByteArray second = first;
    second[second.size() - 3] = static_cast<char>(second[second.size() - 3] ^ 0x01);
    ASSERT_EQ(first.size(), second.size());
    const QString a1 = src(QStringLiteral("1/a.jpg"), first);
    const QString a2 = src(QStringLiteral("2/a.jpg"), second);
    const QString a3 = src(QStringLiteral("3/a.jpg"), jpeg(41, 30, Qt::blue));

    const int id = add({a1}).value(0);
    // Clears the stored thumbnail, so the check for a non-NULL IMAGE_FOTO below can pass only if
    // the second import writes it again.
    exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = NULL"));
    // the same file twice: one row, one file, the thumbnail written again
    EXPECT_EQ(add({a1}), QList<int>{id});
    EXPECT_EQ(count(QStringLiteral("DOC")), 1);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC")).isNull());
    EXPECT_EQ(QDir(docs).entryList(QDir::Files).size(), 1);

    // equal size, other content: a numbered copy, then the next number
    const int copy1 = add({a2}).value(0);
    EXPECT_NE(copy1, id);
    EXPECT_EQ(docText(copy1, "FILE_NAME"), QStringLiteral("a(Copy 1).jpg"));
    EXPECT_EQ(docText(copy1, "DOC_NAME"), QStringLiteral("a(Copy 1)"));
    EXPECT_EQ(readAll(QDir(docs).filePath(QStringLiteral("a(Copy 1).jpg"))), second);
    EXPECT_EQ(readAll(QDir(docs).filePath(QStringLiteral("a.jpg"))), first);
    // a3 differs from both a.jpg and a(Copy 1).jpg, so the numbering has to step past the taken
    // copy to 2.
    EXPECT_EQ(docText(add({a3}).value(0), "FILE_NAME"), QStringLiteral("a(Copy 2).jpg"));

    // an identical file already in the folder without a row gets a row pointing at it
    ASSERT_TRUE(test::writeBytes(QDir(docs).filePath(QStringLiteral("left.txt")), "left behind"));
    // The imported file has the same name and bytes as the one just written to the folder. The row
    // must point at the file already there, and no numbered copy may appear.
    const int left = add({src(QStringLiteral("left.txt"), "left behind")}).value(0);
    EXPECT_EQ(docText(left, "FILE_PATH"), QDir(docs).filePath(QStringLiteral("left.txt")));
    EXPECT_FALSE(inDocs(QStringLiteral("left(Copy 1).txt")));
}

TEST_F(DocumentFilesTest, ExtensionsAreRegisteredAndTyped)
{
    const int before = count(QStringLiteral("FILE_EXT"));
    // The file name has its extension in capitals. The new FILE_EXT row is found under 'abc',
    // while the document's own FILE_EXT keeps the spelling "ABC", so code that joins the two must
    // ignore case.
    const int notes = add({src(QStringLiteral("Notes.ABC"), "abc")}).value(0);
    EXPECT_EQ(count(QStringLiteral("FILE_EXT")), before + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOC_TYPE_ID FROM FILE_EXT WHERE FILE_EXT = 'abc'")).toInt(), 1);
    EXPECT_EQ(docText(notes, "FILE_EXT"), QStringLiteral("ABC"));
    // For a text file these columns stay NULL. A 0 in ROTATE or an empty blob in IMAGE_FOTO would
    // fail here.
    for (const char* column : {"IMAGE_FOTO", "ROTATE", "DATE_ID"}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(scalar(QStringLiteral("SELECT %1 FROM DOC WHERE DOC_ID = ?").arg(QString::fromLatin1(column)),
                           {{{}, notes}})
                        .isNull());
    }
    // the seeded "PDF" serves "pdf": no row, listed as type 8
    const int scan = add({src(QStringLiteral("Scan.pdf"), "%PDF-1.4")}).value(0);
    EXPECT_EQ(count(QStringLiteral("FILE_EXT")), before + 1);
    // Joins with UPPER on both sides, because the document holds "pdf" and the seeded row "PDF". A
    // plain comparison would find no type for the document.
    EXPECT_EQ(scalar(QStringLiteral("SELECT FE.DOC_TYPE_ID FROM DOC D INNER JOIN FILE_EXT FE ON "
                                    "UPPER(FE.FILE_EXT) = UPPER(D.FILE_EXT) WHERE D.DOC_ID = ?"),
                     {{{}, scan}})
                  .toInt(),
              8);
}

TEST_F(DocumentFilesTest, SizesBeyond32BitsAreStoredExactly)
{
    // a sparse file: five gigabytes that take no disk, copied as sparse once
    // the copy limit (2 GB unless set) allows it
    struct Limit {
        // Raises the limit for this test and takes it back in the destructor, which also runs when
        // a failed ASSERT leaves the test early. Otherwise the setting would stay in the registry
        // for later tests. 8192 MB leaves room for the file, which is about 4768 MB.
        Limit() { set(8192); }
        ~Limit() { set(0); }
        static void set(int mb)
        {
            {
                // The inner block ends the Registry object's life before
                // refreshDocumentCopyLimit() runs, so the refresh comes after the write is
                // finished.
                Registry reg;
                reg.openKey(QString::fromLatin1(kDocumentCopyLimitKey));
                // A value of 0 removes the entry instead of storing 0, which brings back the
                // default limit.
                if (mb > 0)
                    reg.writeInteger(QString::fromLatin1(kDocumentCopyLimitName), mb);
                else
                    reg.deleteValue(QString::fromLatin1(kDocumentCopyLimitName));
            }
            refreshDocumentCopyLimit();
        }
    } limit;
    const QString big = QDir(source).filePath(QStringLiteral("film.mkv"));
    {
        // The block closes the file before it is imported, so the four bytes are flushed and the
        // length is final when the copy starts.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write("head") == 4);
        ASSERT_TRUE(f.resize(5000000000LL));
    }
    const int id = add({big}).value(0);
    // 5,000,000,000 is above 2^32 (4,294,967,296). A size cut to 32 bits anywhere on the way would
    // come back as 705,032,704, which is why the value is read with toLongLong().
    EXPECT_EQ(scalar(QStringLiteral("SELECT FILE_SIZE FROM DOC WHERE DOC_ID = ?"), {{{}, id}}).toLongLong(),
              5000000000LL);
    const QString copy = QDir(docs).filePath(QStringLiteral("film.mkv"));
    EXPECT_EQ(QFileInfo(copy).size(), 5000000000LL);
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(4), QByteArray("head"));
    // Reads the last ten bytes, 4,999,999,990 to 4,999,999,999. Together with "head" at the start
    // this shows that the copy keeps the data and reads as zeros at offsets beyond 32 bits.
    ASSERT_TRUE(f.seek(4999999990LL));
    EXPECT_EQ(f.read(10), QByteArray(10, '\0'));
}

TEST_F(DocumentFilesTest, ThumbnailsAreBoundedAndTurnedUpright)
{
    // Expected sizes are for the upright picture. One wider than it is high becomes 400 wide and
    // the others 600 high, unless the picture already fits 400 x 600. So 4000 x 3000 with
    // orientation 6 counts as 3000 x 4000 and gives 450 x 600, and 401 x 300 gives 400 x 299
    // (299.25 cut). The file with damaged EXIF is still imported, unturned and with rotation 0.
    struct {
        const char* name;
        QByteArray bytes;
        QSize thumb;
        int rotate;
    } cases[] = {
        {"turned.jpg", test::withExif(jpeg(4000, 3000), 6, {}), {450, 600}, 90},
        {"landscape.jpg", jpeg(800, 600), {400, 300}, 0},
        {"portrait.jpg", jpeg(600, 800), {450, 600}, 0},
        {"small.png", test::encodedPicture(picture(300, 200), "png"), {300, 200}, 0},
        {"wide.jpeg", jpeg(401, 300), {400, 299}, 0},
        {"square.bmp", test::encodedPicture(picture(500, 500), "bmp"), {600, 600}, 0},
        {"scan.tif", test::encodedPicture(picture(800, 400), "tiff"), {400, 200}, 0},
        {"scan.TIFF", test::withExif(test::encodedPicture(picture(800, 400), "tiff"), 8, {}), {300, 600}, 270},
        {"upside.jpg", test::withExif(jpeg(500, 300), 3, {}), {400, 240}, 180},
        {"damaged-exif.jpg", test::jpegWithOrientation(picture(500, 300), 6, 0xFFFFFF00), {400, 240}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops here if the encoder produced nothing, for example because an image format is not
        // available. Otherwise the failure would look like an import error.
        ASSERT_FALSE(c.bytes.isEmpty());
        const int id = add({src(QString::fromLatin1(c.name), c.bytes)}).value(0);
        const QByteArray thumb =
            scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"), {{{}, id}}).toByteArray();
        // The thumbnail is JPEG whatever the source format: PNG, BMP and TIFF files are in the
        // list too.
        EXPECT_EQ(image::detectFormat(thumb), image::Format::Jpeg);
        const QImage decoded = image::decode(thumb);
        EXPECT_EQ(decoded.size(), c.thumb);
        // The right size alone would also fit a blank thumbnail. The centre pixel shows that the
        // picture was really drawn into it.
        EXPECT_TRUE(isGreen(decoded.pixel(decoded.width() / 2, decoded.height() / 2)));
        // toInt() turns NULL into 0, so the cases that expect 0 accept a NULL as well as a stored
        // zero.
        EXPECT_EQ(scalar(QStringLiteral("SELECT ROTATE FROM DOC WHERE DOC_ID = ?"), {{{}, id}}).toInt(), c.rotate);
    }
    // Unlike the import rule below, this one enlarges small pictures to fill 400 x 600 and keeps
    // both sides within it. For 300 x 500 the factor is the smaller of 400/300 and 600/500, that
    // is 1.2, giving 360 x 600. A side never falls below 1: 60000 x 1 would otherwise have height
    // 0.
    EXPECT_EQ(documentThumbnailSize({300, 500}), QSize(360, 600));
    EXPECT_EQ(documentThumbnailSize({400, 400}), QSize(400, 400));
    EXPECT_EQ(documentThumbnailSize({60000, 1}), QSize(400, 1));
    // The import's own rule: up to 400 x 600 a picture keeps its size.
    const struct {
        // 500 x 500 is too wide to be kept and is not wider than high, so the height rule applies
        // and it grows to 600 x 600. The width may therefore exceed 400.
        QSize picture, thumb;
    } imported[] = {{{300, 500}, {300, 500}}, {{400, 600}, {400, 600}}, {{500, 500}, {600, 600}},
                    {{4000, 3000}, {400, 300}}, {{300, 900}, {200, 600}}, {{60000, 1}, {400, 1}}};
    for (const auto& c : imported)
        EXPECT_EQ(importThumbnailSize(c.picture), c.thumb) << c.picture.width() << "x" << c.picture.height();
}

TEST_F(DocumentFilesTest, AFileWithoutExtensionRegistersNoFileType)
{
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM FILE_EXT")).toInt();
    ASSERT_GT(add({src(QStringLiteral("README"), QByteArray("plain text"))}).value(0), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FILE_EXT")).toInt(), before);
    // The unchanged count above would not reveal a row with an empty extension that was there
    // before the import, so this looks for one directly.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FILE_EXT WHERE FILE_EXT = ''")).toInt(), 0);
}

TEST_F(DocumentFilesTest, TheExifDateBecomesTheDocumentDate)
{
    // The time of day in the EXIF text is not part of the expected date. Day 5 and month 3 differ,
    // so swapping them would show.
    const int dated = add({src(QStringLiteral("dated.jpg"), test::withExif(jpeg(40, 30), 1, "2010:03:05 14:30:00"))})
                          .value(0);
    const QVariant dateId = scalar(QStringLiteral("SELECT DATE_ID FROM DOC WHERE DOC_ID = ?"), {{{}, dated}});
    ASSERT_FALSE(dateId.isNull());
    // One string covers the whole row. The middle part "011" is STYLE_ID 0, TYPE_ID 1 and TYPE_D1
    // 1. DATE_STR writes the day without a leading zero and the month with one: 5.03.2010. A NULL
    // in any of the columns would make the whole result NULL and fail the check.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_STR || '|' || STYLE_ID || TYPE_ID || TYPE_D1 || '|' || D1 || '.' "
                                    "|| M1 || '.' || Y1 FROM DATES WHERE DATE_ID = ?"),
                     {{{}, dateId}})
                  .toString(),
              QStringLiteral("5.03.2010|011|5.3.2010"));
    // no date, a camera without a clock, a date on a file that is not a picture
    for (const auto& [name, bytes] : {std::pair{"none.jpg", jpeg(40, 30)},
                                      std::pair{"zero.jpg", test::withExif(jpeg(40, 30), 1, "0000:00:00 00:00:00")}}) {
        SCOPED_TRACE(name);
        const int id = add({src(QString::fromLatin1(name), bytes)}).value(0);
        EXPECT_TRUE(scalar(QStringLiteral("SELECT DATE_ID FROM DOC WHERE DOC_ID = ?"), {{{}, id}}).isNull());
    }
    // The one row belongs to dated.jpg. The two pictures without a usable date must not leave an
    // empty DATES row behind.
    EXPECT_EQ(count(QStringLiteral("DATES")), 1);

    // what a new document offers as its date, by the project's date format
    const QDate d(2010, 3, 5);
    // The index is the format number: 0 to 2 put the day first, 3 to 5 the year, 6 to 8 the month,
    // each with dot, dash and slash in turn. Reordering the list changes what a stored format
    // number means.
    const char* expected[] = {"05.03.2010", "05-03-2010", "05/03/2010", "2010.03.05", "2010-03-05",
                              "2010/03/05", "03.05.2010", "03-05-2010", "03/05/2010"};
    for (int format = 0; format < 9; ++format)
        EXPECT_EQ(exifDateText(d, format), QString::fromLatin1(expected[format])) << format;
    // A number outside 0 to 8 falls back to format 0.
    EXPECT_EQ(exifDateText(d, 42), QStringLiteral("05.03.2010"));
}

TEST_F(DocumentFilesTest, AnUnreadablePictureRaisesAndTheCallersTransactionLeavesNothing)
{
    const QString good = src(QStringLiteral("good.jpg"), jpeg(40, 30));
    // The byte strings that contain zero bytes are given with an explicit length, because a plain
    // C string would end at the first zero. Changing such a literal means changing its length too.
    struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage.jpg", QByteArray("\xFF\xD8\xFF\xE0garbage", 11)},
        {"empty.png", QByteArray()},
        {"text.bmp", QByteArray("just some text")},
        {"header-only.jpg", jpeg(40, 30).left(120)},
        {"huge.png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\x01\x86\xA0\0\x01\x86\xA0\x08\x02\0\0\0", 29)},
        {"header.tif", QByteArray("II*\0\x08\0\0\0", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = src(QString::fromLatin1(c.name), c.bytes);
        // The transaction belongs to the caller and the import runs inside it. The import only
        // raises; undoing the rows and files already added is left to the rollback below.
        db::Transaction page(conn());
        try {
            // The good file comes first, so its row and copy may already exist when the bad one
            // fails. With the order reversed there might be nothing to undo and the checks after
            // the rollback would prove little.
            add({good, bad});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // The message must name the file that failed, not just say that the import did, since
            // several files are added in one call.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.name))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("cannot be read"))) << e.message().toStdString();
        }
        page.rollback();
        EXPECT_EQ(count(QStringLiteral("DOC")), 0);
        EXPECT_EQ(count(QStringLiteral("DATES")), 0);
        // Files are not part of the database, so an empty folder shows that the rollback also
        // removed the copy of good.jpg.
        EXPECT_TRUE(QDir(docs).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(DocumentFilesTest, ProgressIsToldAndCancelKeepsTheFilesDone)
{
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files << src(QStringLiteral("f%1.txt").arg(i), QByteArray::number(i));
    QList<std::pair<int, int>> told;
    // The callback is called with 0 before the first file and then after each one. It returns true
    // for 0 and 1 and false for 2, so the import stops after two files and returns their ids
    // without raising.
    const QList<int> ids = AddDocumentFiles(conn(), {docs, 80}, files, 1, [&told](int done, int total) {
        told.push_back({done, total});
        return done < 2;
    });
    EXPECT_EQ(ids.size(), 2);
    EXPECT_EQ(told, (QList<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}}));
    EXPECT_EQ(count(QStringLiteral("DOC")), 2);
    EXPECT_TRUE(inDocs(QStringLiteral("f1.txt")));
    EXPECT_FALSE(inDocs(QStringLiteral("f2.txt")));

    told.clear();
    // The total counts the files of this call, not those of the cancelled one: files.mid(2) holds
    // f2 and f3, so the steps run from 0 to 2 of 2.
    EXPECT_EQ(AddDocumentFiles(conn(), {docs, 80}, files.mid(2), 1,
                               [&told](int done, int total) {
                                   told.push_back({done, total});
                                   return true;
                               })
                  .size(),
              2);
    EXPECT_EQ(told, (QList<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
}

TEST(DocumentKinds, IsImageExtKnowsTheFivePictureExtensions)
{
    // The answer is 1 for a picture extension and 2 for the rest, not true and false: a plain
    // truth test would accept both. Case is ignored and only the last extension counts, so
    // x.jpg.doc is 2. TIFF and GIF are 2 as well, although "tif" is 1.
    struct {
        const char* name;
        int kind;
    } cases[] = {{"a.TIF", 1},  {"a.tif", 1},   {"a.TIFF", 2}, {"a.jpeg", 1}, {"a.Jpg", 1},  {"a.png", 1},
                 {"a.bmp", 1},  {"a.gif", 2},   {"a.pdf", 2},  {"README", 2}, {"x.jpg.doc", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(IsImageExt(QString::fromLatin1(c.name)), c.kind) << c.name;
}

namespace {

// Adds nothing to the fixture; it gives the square thumbnail tests a suite name of their own.
class SquareThumbTest : public DocumentFilesTest {};

} // namespace

TEST_F(SquareThumbTest, PicturesSitCentredInTheSquare)
{
    struct {
        QSize picture;
        // Position and size inside the 340 x 340 square. The longer side is scaled to 340 and the
        // other is centred: 1000 x 500 becomes 340 x 170 with (340 - 170) / 2 = 85 above it. Small
        // pictures are enlarged, as 200 x 200 shows.
        QRect placed;
    } cases[] = {
        {{1000, 500}, {0, 85, 340, 170}},
        {{300, 600}, {85, 0, 170, 340}},
        {{200, 200}, {0, 0, 340, 340}},
        {{1000, 3}, {0, 169, 340, 1}}, // 1.02 -> 1, (340 - 1) / 2 truncated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.width());
        EXPECT_EQ(squareThumbRect(c.picture), c.placed);
        const QString in = src(QStringLiteral("p%1.jpg").arg(c.picture.width()), jpeg(c.picture.width(), c.picture.height()));
        const QString out = QDir(docs).filePath(QStringLiteral("thumb.jpg"));
        // The folder has to exist first, because writing a thumbnail does not create it: the
        // "no/such" target in the next test raises.
        QDir().mkpath(docs);
        PictureToJpegThumb(out, in, 90);
        const QImage thumb = image::decode(readAll(out));
        ASSERT_EQ(thumb.size(), QSize(340, 340));
        const QRect r = c.placed;
        // Samples lie 3 pixels inside the edge, where JPEG blur no longer mixes in the white. A
        // strip one pixel high has no such inside, so it is skipped.
        if (r.height() > 8 && r.width() > 8) {
            EXPECT_TRUE(isGreen(thumb.pixel(r.center())));
            EXPECT_TRUE(isGreen(thumb.pixel(r.left() + 3, r.top() + 3)));
            EXPECT_TRUE(isGreen(thumb.pixel(r.right() - 3, r.bottom() - 3)));
        }
        // The samples lie 4 pixels outside the picture, so the margin must be more than 3 for
        // top() - 4 to stay inside the image. QRect::bottom() is the last row of the picture: 85 +
        // 170 - 1 = 254 in the first case, so row 258 is read.
        if (r.top() > 3) {
            EXPECT_TRUE(isWhite(thumb.pixel(170, r.top() - 4)));
            EXPECT_TRUE(isWhite(thumb.pixel(170, r.bottom() + 4)));
        }
        if (r.left() > 3) {
            EXPECT_TRUE(isWhite(thumb.pixel(r.left() - 4, 170)));
            EXPECT_TRUE(isWhite(thumb.pixel(r.right() + 4, 170)));
        }
    }
    // a photo stored on its side is published upright
    const QString turned = src(QStringLiteral("turned.jpg"), test::withExif(jpeg(1000, 500), 6, {}));
    const QString out = QDir(docs).filePath(QStringLiteral("turned-thumb.jpg"));
    PictureToJpegThumb(out, turned, 90);
    const QImage upright = image::decode(readAll(out));
    // Upright, the picture is 500 x 1000 and fills columns 85 to 254, which leaves x = 40 white.
    // Left on its side it would cover the full width at y = 170 and this pixel would be green.
    EXPECT_TRUE(isWhite(upright.pixel(40, 170)));
    EXPECT_TRUE(isGreen(upright.pixel(170, 170)));
}

TEST_F(SquareThumbTest, AnUnreadablePictureRaisesAndWritesNothing)
{
    QDir().mkpath(docs);
    const QString out = QDir(docs).filePath(QStringLiteral("thumb.jpg"));
    // Stands for an earlier thumbnail. A failed call must leave it as it was, so the target may
    // not be emptied before the source has been read.
    ASSERT_TRUE(test::writeBytes(out, "old"));
    for (const QByteArray& bad : {QByteArray("\xFF\xD8\xFF\xE0garbage", 11), QByteArray(), QByteArray("II*\0", 4)}) {
        const QString in = src(QStringLiteral("bad.jpg"), bad);
        EXPECT_THROW(PictureToJpegThumb(out, in, 80), Error);
        EXPECT_EQ(readAll(out), QByteArray("old"));
    }
    EXPECT_THROW(PictureToJpegThumb(out, QDir(source).filePath(QStringLiteral("missing.jpg")), 80), Error);
    // an unwritable target raises too
    EXPECT_THROW(PictureToJpegThumb(QDir(docs).filePath(QStringLiteral("no/such/thumb.jpg")),
                                    src(QStringLiteral("ok.jpg"), jpeg(10, 10)), 80),
                 Error);
}

TEST_F(SquareThumbTest, IconToJpegCentresTheFileTypeIcon)
{
    QDir().mkpath(docs);
    const QString out = QDir(docs).filePath(QStringLiteral("icon.jpg"));
    IconToJpeg(out, QStringLiteral("pdf"));
    const QImage square = image::decode(readAll(out));
    ASSERT_EQ(square.size(), QSize(340, 340));
    // the 48 x 48 icon at (146, 146); white well away from it
    const QRect icon(146, 146, 48, 48);
    // The points are the two outer corners and four spots at least ten pixels away from the icon,
    // which covers 146 to 193 on both axes. The distance keeps JPEG blur around the icon out of
    // the check.
    for (const QPoint& p : {QPoint(0, 0), QPoint(339, 339), QPoint(136, 170), QPoint(204, 170), QPoint(170, 136),
                            QPoint(170, 204)})
        EXPECT_TRUE(isWhite(square.pixel(p))) << p.x() << "," << p.y();
    // One pixel that is not white is enough, so the test does not depend on how the icon looks.
    bool drawn = false;
    for (int y = icon.top(); y <= icon.bottom() && !drawn; ++y)
        for (int x = icon.left(); x <= icon.right() && !drawn; ++x)
            drawn = !isWhite(square.pixel(x, y));
    EXPECT_TRUE(drawn) << "no icon in the middle";
    // an unknown type leaves the square blank but still writes it
    const QString blank = QDir(docs).filePath(QStringLiteral("blank.jpg"));
    IconToJpeg(blank, QStringLiteral("no-such-type-xyz"));
    EXPECT_EQ(image::decode(readAll(blank)).size(), QSize(340, 340));
}

TEST_F(DocumentFilesTest, AnEditorsCopyNeverReplacesAndGoesWithARolledBackSave)
{
    QDir().mkpath(docs);
    const QString scan = src(QStringLiteral("Scan.jpg"), jpeg(30, 20));
    // the editor's naming: a taken name is never reused, whatever its content
    for (const char* existing : {"Scan.jpg", "Scan(Copy 1).jpg"})
        ASSERT_TRUE(test::writeBytes(QDir(docs).filePath(QString::fromLatin1(existing)), readAll(scan)));
    // Starts as true, so the EXPECT_FALSE below passes only if the call that receives the pointer
    // sets it to false.
    bool reuse = true;
    EXPECT_EQ(documentTargetName(docs, QStringLiteral("Scan.jpg"), QFileInfo(scan).size(), nullptr),
              QStringLiteral("Scan(Copy 2).jpg"));
    EXPECT_EQ(documentTargetName(docs, QStringLiteral("Scan.jpg"), QFileInfo(scan).size(), &reuse),
              QStringLiteral("Scan(Copy 2).jpg"));
    EXPECT_FALSE(reuse);
    // A free name comes back unchanged, even with a copy number in the middle of it.
    EXPECT_EQ(documentTargetName(docs, QStringLiteral("Scan(Copy 2)_back.jpg"), 1, nullptr),
              QStringLiteral("Scan(Copy 2)_back.jpg"));

    {
        db::Transaction save(conn());
        const QString copy = copyDocumentFile(conn(), scan, docs, QStringLiteral("Scan(Copy 2).jpg"));
        EXPECT_EQ(copy, QDir(docs).filePath(QStringLiteral("Scan(Copy 2).jpg")));
        // The copy keeps the source's modification time. Whole seconds are compared, so a file
        // system with coarser time stamps does not fail the test.
        EXPECT_EQ(QFileInfo(copy).lastModified().toSecsSinceEpoch(), QFileInfo(scan).lastModified().toSecsSinceEpoch());
        registerFileExt(conn(), QStringLiteral("djvu"));
        // Undoes the copied file as well as the FILE_EXT row, so a save that is given up leaves
        // neither behind.
        save.rollback();
    }
    EXPECT_FALSE(inDocs(QStringLiteral("Scan(Copy 2).jpg")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FILE_EXT WHERE FILE_EXT = 'djvu'")).toInt(), 0);
    {
        db::Transaction save(conn());
        copyDocumentFile(conn(), scan, docs, QStringLiteral("Scan(Copy 2).jpg"));
        registerFileExt(conn(), QStringLiteral("djvu"));
        // The same extension in capitals must find the row just added in this transaction and not
        // add a second one.
        registerFileExt(conn(), QStringLiteral("DJVU"));
        save.commit();
    }
    EXPECT_TRUE(inDocs(QStringLiteral("Scan(Copy 2).jpg")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FILE_EXT WHERE UPPER(FILE_EXT) = 'DJVU'")).toInt(), 1);
    // a taken name or a name with a folder is refused, and nothing is replaced
    for (const char* name : {"Scan.jpg", "../Scan.jpg", "sub/Scan.jpg", ""}) {
        SCOPED_TRACE(name);
        // "Scan.jpg" is taken, two names contain a folder and the last is empty. The caller must
        // pass a free, plain file name, such as documentTargetName() returns; the copy does not
        // pick another name by itself.
        EXPECT_THROW(copyDocumentFile(conn(), scan, docs, QString::fromLatin1(name)), Error);
    }
    EXPECT_EQ(readAll(QDir(docs).filePath(QStringLiteral("Scan.jpg"))), readAll(scan));
    // Shows that the "../" name did not put a copy into the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(tempDir->file(QStringLiteral("Scan.jpg"))));
}
