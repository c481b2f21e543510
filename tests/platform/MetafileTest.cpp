// Metafiles drawn as pictures (by the helper program, away from the window's
// thread) and pictures written as GIF, with the damaged and hostile files a
// document folder may hold.
#include "platform/image/GifFile.h"
#include "support/AsTheProgram.h"
#include "platform/image/ImageFile.h"
#include "platform/image/Metafile.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QThreadPool>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace kl::test {
namespace {

using image::decodeMetafile;

struct Bytes {
    QByteArray d;
    Bytes& w16(int v)
    {
        const quint16 x = qToLittleEndian(static_cast<quint16>(v));
        d.append(reinterpret_cast<const char*>(&x), 2);
        return *this;
    }
    Bytes& w32(qint64 v)
    {
        const quint32 x = qToLittleEndian(static_cast<quint32>(v));
        d.append(reinterpret_cast<const char*>(&x), 4);
        return *this;
    }
};

// The placeable header of a `w` x `h` window at `inch` units to the inch.
QByteArray placeableHeader(int w, int h, int inch)
{
    Bytes p;
    p.w32(0x9AC6CDD7).w16(0).w16(0).w16(0).w16(w).w16(h).w16(inch).w32(0);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(p.d.constData() + 2 * i);
    p.w16(sum);
    return p.d;
}

// A placeable WMF: a red rectangle on a `w` x `h` window, `extra` records of
// SetWindowOrg before the end record.
QByteArray wmf(int w, int h, int extra = 0, int inch = 1440)
{
    Bytes p;
    p.d = placeableHeader(w, h, inch);
    Bytes r;
    r.w32(5).w16(0x020B).w16(0).w16(0);            // SetWindowOrg
    r.w32(5).w16(0x020C).w16(h).w16(w);            // SetWindowExt
    r.w32(7).w16(0x02FC).w16(0).w32(0x000000FF).w16(0); // CreateBrushIndirect: solid red
    r.w32(4).w16(0x012D).w16(0);                   // SelectObject 0
    for (int i = 0; i < extra; ++i)
        r.w32(5).w16(0x020B).w16(0).w16(0);
    r.w32(7).w16(0x041B).w16(h * 3 / 4).w16(w * 3 / 4).w16(h / 4).w16(w / 4); // Rectangle
    r.w32(3).w16(0);                               // end
    Bytes head;
    head.w16(1).w16(9).w16(0x0300).w32((18 + r.d.size()) / 2).w16(1).w32(7).w16(0);
    return p.d + head.d + r.d;
}

// An EMF of bounds `w` x `h` device units with one rectangle.
QByteArray emf(qint64 w, qint64 h)
{
    Bytes r;
    r.w32(43).w32(24).w32(w / 4).w32(h / 4).w32(w * 3 / 4).w32(h * 3 / 4); // Rectangle
    r.w32(14).w32(20).w32(0).w32(16).w32(20);                             // EOF
    Bytes e;
    e.w32(1).w32(88).w32(0).w32(0).w32(w).w32(h).w32(0).w32(0).w32(w * 26).w32(h * 26);
    e.w32(0x464D4520).w32(0x10000).w32(88 + r.d.size()).w32(3).w16(1).w16(0).w32(0).w32(0).w32(0);
    e.w32(1024).w32(768).w32(270).w32(203);
    return e.d + r.d;
}

// An EMF of `lines` line records zigzagging over its bounds, and when
// `bitmapEdge` is set a bitmap record whose header claims that many pixels
// on each side.
QByteArray emfDrawing(int lines, qint32 bitmapEdge = 0)
{
    Bytes r;
    r.w32(27).w32(16).w32(0).w32(0); // MoveToEx
    for (int i = 0; i < lines; ++i)
        r.w32(54).w32(16).w32((i * 7) % 1000).w32((i * 13) % 1000); // LineTo
    if (bitmapEdge > 0) {
        // StretchDIBits: bounds, destination and source, then the BITMAPINFOHEADER and 16 bytes of bits.
        r.w32(81).w32(80 + 40 + 16).w32(0).w32(0).w32(1000).w32(1000);
        r.w32(0).w32(0).w32(0).w32(0).w32(bitmapEdge).w32(bitmapEdge);
        r.w32(80).w32(40).w32(120).w32(16);
        r.w32(0).w32(0x00CC0020).w32(1000).w32(1000);
        r.w32(40).w32(bitmapEdge).w32(bitmapEdge).w16(1).w16(24).w32(0).w32(0).w32(0).w32(0).w32(0).w32(0);
        r.w32(0).w32(0).w32(0).w32(0);
    }
    r.w32(14).w32(20).w32(0).w32(16).w32(20); // EOF
    Bytes e;
    e.w32(1).w32(88).w32(0).w32(0).w32(1000).w32(1000).w32(0).w32(0).w32(26000).w32(26000);
    e.w32(0x464D4520).w32(0x10000).w32(88 + r.d.size()).w32(lines + 3).w16(1).w16(0).w32(0).w32(0).w32(0);
    e.w32(1024).w32(768).w32(270).w32(203);
    return e.d + r.d;
}

// A placeable WMF of 1000 x 1000 holding `count` records of `words` 16-bit
// words each, the i-th written by `record`.
QByteArray wmfOf(int count, int words, const std::function<void(Bytes&, int)>& record)
{
    Bytes p;
    p.d = placeableHeader(1000, 1000, 1440);
    Bytes r;
    r.w32(5).w16(0x020B).w16(0).w16(0);       // SetWindowOrg
    r.w32(5).w16(0x020C).w16(1000).w16(1000); // SetWindowExt
    for (int i = 0; i < count; ++i)
        record(r, i);
    r.w32(3).w16(0);
    Bytes head;
    head.w16(1).w16(9).w16(0x0300).w32((18 + r.d.size()) / 2).w16(1).w32(std::max(5, words)).w16(0);
    return p.d + head.d + r.d;
}

// A placeable WMF of `lines` LineTo records.
QByteArray wmfDrawing(int lines)
{
    return wmfOf(lines, 5, [](Bytes& r, int i) { r.w32(5).w16(0x0213).w16((i * 13) % 1000).w16((i * 7) % 1000); });
}

// An EMF of bounds 1000 x 1000 holding `records` (whole records) and its end.
QByteArray emfOf(const QByteArray& records, int count)
{
    Bytes r;
    r.d = records;
    r.w32(14).w32(20).w32(0).w32(16).w32(20); // EOF
    Bytes e;
    e.w32(1).w32(88).w32(0).w32(0).w32(1000).w32(1000).w32(0).w32(0).w32(26000).w32(26000);
    e.w32(0x464D4520).w32(0x10000).w32(88 + r.d.size()).w32(count + 2).w16(1).w16(0).w32(0).w32(0).w32(0);
    e.w32(1024).w32(768).w32(270).w32(203);
    return e.d + r.d;
}

// An EMF of `count` rectangles each covering the whole picture: small to
// store, far past the helper's CPU budget to draw on any machine.
QByteArray emfFilling(int count)
{
    Bytes r;
    for (int i = 0; i < count; ++i)
        r.w32(43).w32(24).w32(0).w32(0).w32(1000).w32(1000); // Rectangle
    return emfOf(r.d, count);
}

// The same as a placeable WMF.
QByteArray wmfFilling(int count)
{
    return wmfOf(count, 7, [](Bytes& r, int) { r.w32(7).w16(0x041B).w16(1000).w16(1000).w16(0).w16(0); }); // Rectangle
}

// An ExtTextOutW record writing `text` at (x, y).
QByteArray emfText(const QString& text, int x, int y)
{
    QByteArray chars(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    while (chars.size() % 4)
        chars.append('\0');
    const int offString = 76, offDx = offString + int(chars.size());
    Bytes b;
    b.w32(84).w32(offDx + 4 * int(text.size()));
    b.w32(0).w32(0).w32(1000).w32(1000); // bounds
    b.w32(1).w32(0x3F800000).w32(0x3F800000); // graphics mode, scales of 1.0
    b.w32(x).w32(y).w32(text.size()).w32(offString).w32(0).w32(0).w32(0).w32(1000).w32(1000).w32(offDx);
    b.d += chars;
    for (qsizetype i = 0; i < text.size(); ++i)
        b.w32(10);
    return b.d;
}

// A StretchDIBits record whose bitmap header claims `edge` x `edge` pixels
// with `compression` (0: BI_RGB, 4: BI_JPEG, 5: BI_PNG), followed by `bits`.
QByteArray emfBitmap(qint32 edge, quint32 compression, QByteArray bits)
{
    while (bits.size() % 4)
        bits.append('\0');
    Bytes r;
    r.w32(81).w32(80 + 40 + bits.size()).w32(0).w32(0).w32(1000).w32(1000);
    r.w32(0).w32(0).w32(0).w32(0).w32(edge).w32(edge);
    r.w32(80).w32(40).w32(120).w32(bits.size());
    r.w32(0).w32(0x00CC0020).w32(1000).w32(1000);
    r.w32(40).w32(edge).w32(edge).w16(1).w16(compression ? 0 : 24).w32(compression).w32(bits.size());
    r.w32(0).w32(0).w32(0).w32(0);
    r.d += bits;
    return r.d;
}

quint32 crc32Of(const QByteArray& d)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : d) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A small picture file whose header claims `edge` x `edge` pixels: decoding
// it would take that many pixels of memory whatever little data follows.
QByteArray pictureBomb(const char* format, quint32 edge)
{
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, format);
    if (qstrcmp(format, "PNG") == 0) {
        qToBigEndian<quint32>(edge, bytes.data() + 16);
        qToBigEndian<quint32>(edge, bytes.data() + 20);
        qToBigEndian<quint32>(crc32Of(bytes.mid(12, 17)), bytes.data() + 29);
    } else {
        const qsizetype sof = bytes.indexOf("\xFF\xC0");
        qToBigEndian<quint16>(quint16(edge), bytes.data() + sof + 5);
        qToBigEndian<quint16>(quint16(edge), bytes.data() + sof + 7);
    }
    return bytes;
}

// The peak memory of this process since the last call, in megabytes.
qint64 peakSinceLastMb()
{
    qint64 peak = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    return peak;
}

qint64 residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return 0;
}

// Runs `work` on a worker thread, as the program draws metafiles, and waits
// for it with a long cap; false when it has not ended by then.
template <typename T>
bool offTheWindowThread(const std::function<T()>& work, T& result)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
        return false;
    result = done.get();
    return true;
}

QImage drawn(const QByteArray& data, QSize box = {}, image::MetafileRun* run = nullptr)
{
    QImage out;
    const bool ended = offTheWindowThread<QImage>([&] { return decodeMetafile(data, box, run); }, out);
    EXPECT_TRUE(ended) << "the drawing did not end";
    return out;
}

// Pixels of the test's green marker picture in a drawing.
int greenPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            n += c.green() > 200 && c.red() < 80 && c.blue() < 80 ? 1 : 0;
        }
    return n;
}

TEST(Metafile, DrawnAsPictures)
{
    image::MetafileRun run;
    const QImage w = drawn(wmf(400, 300), {}, &run);
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(run.started);
    EXPECT_GT(run.peakKb, 0);
    EXPECT_NEAR(static_cast<double>(w.width()) / w.height(), 4.0 / 3.0, 0.05);
    // The rectangle's middle is red, the corner is the white ground.
    EXPECT_EQ(w.pixelColor(w.width() / 2, w.height() / 2), QColor(Qt::red));
    EXPECT_EQ(w.pixelColor(1, 1), QColor(Qt::white));
    // The shared decoder takes metafiles by their first bytes, also scaled.
    QImage whole, scaled;
    ASSERT_TRUE(offTheWindowThread<QImage>([] { return image::decode(wmf(400, 300)); }, whole));
    EXPECT_EQ(whole.pixelColor(whole.width() / 2, whole.height() / 2), QColor(Qt::red));
    ASSERT_TRUE(offTheWindowThread<QImage>([] { return image::decodeScaled(wmf(400, 300), QSize(80, 60)); }, scaled));
    EXPECT_EQ(scaled.size(), QSize(80, 60));
    EXPECT_EQ(scaled.pixelColor(40, 30), QColor(Qt::red));
    EXPECT_EQ(image::metafileKind(emf(2000, 1000)), image::MetafileKind::Emf);
    const QImage e = drawn(emf(2000, 1000));
    ASSERT_FALSE(e.isNull());
    EXPECT_GT(e.width(), e.height());
    // The drawing of a file of many lines: its lines are there.
    const QImage lines = drawn(emfDrawing(500));
    ASSERT_FALSE(lines.isNull());
    int dark = 0;
    for (int y = 0; y < lines.height(); y += 4)
        for (int x = 0; x < lines.width(); x += 4)
            dark += qGray(lines.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 100);
    // Text is drawn too.
    const QImage text = drawn(emfOf(emfText(QStringLiteral("Kinloom"), 100, 500), 1));
    ASSERT_FALSE(text.isNull());
    EXPECT_GT(text.width(), 0);
}

// The window's thread never waits for a metafile, whatever the file is named:
// it is refused there at once, without starting the helper, and drawn on a worker.
TEST(Metafile, NeverDrawnOnTheWindowsThread)
{
    ASSERT_TRUE(image::onWindowThread());
    TempDir dir;
    const QString named = dir.file(QStringLiteral("photo.jpg"));
    QFile f(named);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wmf(400, 300));
    f.close();
    image::MetafileRun run;
    EXPECT_TRUE(decodeMetafile(wmf(400, 300), {}, &run).isNull());
    EXPECT_FALSE(run.started);
    EXPECT_TRUE(image::load(named).image.isNull());
    EXPECT_TRUE(image::decodeScaled(wmf(400, 300), QSize(80, 60)).isNull());
    image::LoadedImage loaded;
    ASSERT_TRUE(offTheWindowThread<image::LoadedImage>([&] { return image::load(named); }, loaded));
    ASSERT_FALSE(loaded.image.isNull());
    EXPECT_EQ(loaded.image.pixelColor(loaded.image.width() / 2, loaded.image.height() / 2), QColor(Qt::red));
}

TEST(Metafile, HostileFilesAreRefusedWithinTheLimits)
{
    // A memory bound is the user's: checked in a process started as the program.
    if (ranAsTheProgram())
        return;
    TempDir dir;
    // A picture of the user's beside the file: no drawing may show it.
    QImage marker(64, 64, QImage::Format_RGB32);
    marker.fill(Qt::green);
    const QString markerPath = dir.file(QStringLiteral("Pictures/marker.png"));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("Pictures"))));
    ASSERT_TRUE(marker.save(markerPath));
    const QString breakOut = QStringLiteral("]]></text><image x=\"0\" y=\"0\" width=\"2048\" height=\"2048\" xlink:href=\"%1\"/><text><![CDATA[");
    const QString styled = QStringLiteral("]]></text><style>@import url(%1);</style><rect width=\"2048\" height=\"2048\" "
                                          "style=\"fill:url(%1)\"/><use xlink:href=\"%1#a\"/><text><![CDATA[");
    QByteArray manyTexts;
    for (int i = 0; i < 48000; ++i)
        manyTexts += emfText(QStringLiteral("Line of text number %1").arg(i), (i * 7) % 1000, (i * 13) % 1000);

    const QByteArray good = wmf(400, 300);
    QByteArray noEnd = good;
    noEnd.chop(6);
    QByteArray overlong = good;
    qToLittleEndian<quint32>(0x7FFFFFFF, overlong.data() + 22 + 18); // first record claims 4 GB
    QByteArray emfTruncated = emf(2000, 1000);
    emfTruncated.chop(30);
    // Whether a file near the limits is drawn depends on the machine's speed
    // that moment: such rows ask for the bounds, and that a refusal came from
    // a limit. A file far past the CPU budget is refused by it on any machine.
    // A picture bomb is drawn without its picture, refused or stopped by a
    // limit, never more.
    enum Drawn { No, Yes, Either, ByCpuBudget, Bounded };
    struct Case {
        const char* name;
        QByteArray data;
        Drawn drawn;
    } cases[] = {
        {"truncated WMF", good.left(good.size() / 2), No},
        {"WMF without end record", noEnd, No},
        {"WMF record past the end", overlong, No},
        {"WMF header only", good.left(40), No},
        {"truncated EMF", emfTruncated, No},
        {"EMF header only", emf(10, 10).left(88), No},
        {"EMF claiming 100,000 x 100,000", emf(100000, 100000), Yes},
        {"WMF of the largest window at one unit per inch", wmf(32767, 32767, 0, 1), Yes},
        {"WMF of 400,000 records", wmf(400, 300, 400000), Yes},
        {"not a metafile", QByteArray("hello world, this is plain text and nothing else at all"), No},
        // Many drawing records: bounded, whatever part of the work (conversion
        // or drawing) would take the time.
        {"EMF of 100,000 line records (1.6 MB)", emfDrawing(100000), Either},
        {"EMF of 400,000 line records (6.4 MB)", emfDrawing(400000), Either},
        {"WMF of 100,000 line records", wmfDrawing(100000), Either},
        {"EMF of 48,000 text records", emfOf(manyTexts, 48000), Either},
        {"EMF of 40,000 rectangles over the whole picture", emfFilling(40000), ByCpuBudget},
        {"WMF of 40,000 rectangles over the whole picture", wmfFilling(40000), ByCpuBudget},
        // Bitmaps whose headers claim far more pixels than the memory cap holds.
        {"EMF with a bitmap claiming 60,000 x 60,000 pixels", emfDrawing(10, 60000), Bounded},
        {"EMF with a PNG claiming 16,000 x 16,000 pixels", emfOf(emfBitmap(16000, 5, pictureBomb("PNG", 16000)), 1), Bounded},
        {"EMF with a JPEG claiming 16,000 x 16,000 pixels", emfOf(emfBitmap(16000, 4, pictureBomb("JPEG", 16000)), 1), Bounded},
        // Text that closes the converter's text and adds elements of its own:
        // the user's picture beside the file is never read.
        {"EMF text adding a picture by its path", emfOf(emfText(breakOut.arg(markerPath), 10, 500), 1), Yes},
        {"EMF text adding a picture by a file address",
         emfOf(emfText(breakOut.arg(QUrl::fromLocalFile(markerPath).toString()), 10, 500), 1), Yes},
        {"EMF text adding a picture by a relative path", emfOf(emfText(breakOut.arg(QStringLiteral("Pictures/marker.png")), 10, 500), 1),
         Yes},
        {"EMF text adding style sheets and uses", emfOf(emfText(styled.arg(markerPath), 10, 500), 1), Yes},
        // A modest drawing is still drawn.
        {"EMF of 500 line records", emfDrawing(500), Yes},
        {"WMF of 500 line records", wmfDrawing(500), Yes},
    };
    // The helper runs in the folder of the test, where the relative path points.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Under its own kind of name and as a photo: the content decides.
        const QString path = dir.file(QStringLiteral("hostile.jpg"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.data);
        f.close();
        peakSinceLastMb();
        const qint64 own = residentMb();
        image::MetafileRun run;
        const QImage img = drawn(c.data, {}, &run);
        image::LoadedImage named;
        ASSERT_TRUE(offTheWindowThread<image::LoadedImage>([&] { return image::load(path); }, named));
        // The size the documents' previews plan with comes from the header.
        const QSize planned = image::metafileKind(c.data) == image::MetafileKind::Emf ? image::storedSize(c.data) : QSize();
        // The work is the helper's: its memory stays within the cap, the
        // program's own does not grow with the file.
        EXPECT_LT(run.peakKb / 1024, 400) << "helper memory";
        EXPECT_LT(peakSinceLastMb() - own, 200) << "own memory";
        // How the helper ended: a picture, its own refusal, or a limit.
        if (c.drawn == ByCpuBudget) {
            EXPECT_TRUE(img.isNull());
            EXPECT_TRUE(named.image.isNull());
            EXPECT_EQ(run.ended, image::MetafileEnd::CpuBudget) << int(run.ended);
        } else if (c.drawn == Either) {
            EXPECT_TRUE(img.isNull() ? run.stopped() : run.ended == image::MetafileEnd::Drawn) << int(run.ended);
        } else if (c.drawn == Bounded) {
            EXPECT_TRUE(img.isNull() ? run.stopped() || run.ended == image::MetafileEnd::Refused : run.ended == image::MetafileEnd::Drawn)
                << int(run.ended);
        } else {
            EXPECT_EQ(!img.isNull(), c.drawn == Yes);
            EXPECT_EQ(!named.image.isNull(), c.drawn == Yes);
            if (c.drawn == Yes)
                EXPECT_EQ(run.ended, image::MetafileEnd::Drawn) << int(run.ended);
            else
                EXPECT_TRUE(run.ended == image::MetafileEnd::NotRun || run.ended == image::MetafileEnd::Refused) << int(run.ended);
        }
        if (!img.isNull() && !planned.isEmpty()) {
            EXPECT_NEAR(double(planned.width()) / planned.height(), double(img.width()) / img.height(), 0.05);
        }
        // Whatever the file claims, the picture stays within the cap.
        EXPECT_LE(std::max(img.width(), img.height()), image::kMaxMetafileEdge);
        EXPECT_EQ(greenPixels(img), 0);
        EXPECT_EQ(greenPixels(named.image), 0);
    }
    QDir::setCurrent(before);
}

// What a link of /proc names, as written ("pipe:[1234]", a file's path).
QString linkOf(const QString& link)
{
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buf, sizeof buf);
    return n > 0 ? QString::fromUtf8(buf, n) : QString();
}

// The helper programs this process started that are drawing now, with the
// CPU ticks each used.
std::vector<std::pair<pid_t, long>> helpersAtWork()
{
    std::vector<std::pair<pid_t, long>> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open || line.mid(open + 1, close - open - 1) != "kl_metafile")
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // After the name: state, ppid, ..., utime (12th), stime (13th).
        if (fields.size() > 12 && fields[1].toInt() == ::getpid())
            found.emplace_back(pid, fields[11].toLong() + fields[12].toLong());
    }
    return found;
}

// The helper holds nothing of the program's: no descriptor it left open
// without close-on-exec, nothing of its environment.
TEST(Metafile, TheHelperHoldsNoDescriptorOrVariableOfTheProgram)
{
    // A pipe and a file of the user's, open without close-on-exec: inherited
    // by any child that does not close what it holds.
    TempDir dir;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const QByteArray secretFile = QFile::encodeName(dir.file(QStringLiteral("keys.txt")));
    const int secret = ::open(secretFile.constData(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(secret, 0);
    const QStringList held = {linkOf(QStringLiteral("/proc/self/fd/%1").arg(pipeEnds[0])),
                              linkOf(QStringLiteral("/proc/self/fd/%1").arg(pipeEnds[1])),
                              linkOf(QStringLiteral("/proc/self/fd/%1").arg(secret))};
    qputenv("KL_METAFILE_TEST_SECRET", "password");
    image::MetafileRun run;
    auto drawing = std::async(std::launch::async, [&] { return decodeMetafile(emfFilling(40000), {}, &run); });
    // Once it used a second of CPU the helper is well past its start.
    pid_t helper = 0;
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& [pid, ticks] : helpersAtWork())
            if (ticks >= ::sysconf(_SC_CLK_TCK))
                helper = pid;
        return helper > 0;
    }));
    // What the helper holds past its own start (its own platform opens more
    // than its three standard descriptors): none of the program's.
    QStringList holds;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(helper);
    for (const QString& fd : QDir(fdDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        holds << linkOf(fdDir + QLatin1Char('/') + fd);
    QFile envFile(QStringLiteral("/proc/%1/environ").arg(helper));
    ASSERT_TRUE(envFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> variables = envFile.readAll().split('\0');
    EXPECT_EQ(drawing.get().isNull(), true);
    EXPECT_EQ(run.ended, image::MetafileEnd::CpuBudget) << int(run.ended);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(secret);
    qunsetenv("KL_METAFILE_TEST_SECRET");
    ASSERT_FALSE(holds.isEmpty());
    for (const QString& h : held) {
        ASSERT_FALSE(h.isEmpty());
        EXPECT_FALSE(holds.contains(h)) << h.toStdString();
    }
    for (const QByteArray& v : variables)
        EXPECT_FALSE(v.startsWith("KL_METAFILE_TEST_SECRET")) << v.toStdString();
    EXPECT_LE(variables.size(), 3) << envFile.fileName().toStdString();
}

// Hostile files fill only the metafiles' own threads: other work of the
// program still gets a thread at once.
TEST(Metafile, HostileFilesKeepNoOtherWorkWaiting)
{
    QObject context;
    const int drawings = QThreadPool::globalInstance()->maxThreadCount() + 2;
    int done = 0;
    for (int i = 0; i < drawings; ++i)
        image::drawMetafileLater(&context, emfFilling(40000), {}, [&](const QImage&) { ++done; });
    std::atomic<bool> ran = false;
    QThreadPool::globalInstance()->start([&] { ran = true; });
    ASSERT_TRUE(pumpUntil([&] { return ran.load(); }));
    // Every drawing takes its CPU budget: none ended before the other work ran.
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(pumpUntil([&] { return done == drawings; }, 10 * kWaitMs));
}

TEST(GifFile, WrittenAndReadBack)
{
    TempDir dir;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 200));
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 48; ++y)
            picture.setPixelColor(x, y, QColor(250, 250, 0));
    const QString path = dir.file(QStringLiteral("p.gif"));
    ASSERT_TRUE(image::savePicture(picture, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("GIF8"));
    const QImage back = image::decode(bytes);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixelColor(5, 5), QColor(250, 250, 0));
    EXPECT_EQ(back.pixelColor(60, 40), QColor(10, 120, 200));
    EXPECT_FALSE(image::saveGif(QImage(), dir.file(QStringLiteral("empty.gif"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("empty.gif"))));
    EXPECT_FALSE(image::saveGif(picture, dir.file(QStringLiteral("no/such/dir/p.gif"))));
}

TEST(GifFile, FramesAndDamage)
{
    TempDir dir;
    QImage frame(8, 8, QImage::Format_RGB32);
    frame.fill(Qt::green);
    const QString one = dir.file(QStringLiteral("one.gif"));
    ASSERT_TRUE(image::saveGif(frame, one));
    QFile f(one);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray single = f.readAll();
    // 100 frames: the same frame repeated after the first; the first is shown.
    QByteArray many = single;
    many.chop(1); // the trailer
    const qsizetype frameStart = 13 + 3 * 2 * 2; // screen descriptor and a 2-entry colour table
    const QByteArray frameBytes = single.mid(frameStart, single.size() - 1 - frameStart);
    for (int i = 1; i < 100; ++i)
        many += frameBytes;
    many += ';';
    struct Case {
        const char* name;
        QByteArray data;
        bool shown;
    } cases[] = {
        {"one frame", single, true},
        {"100 frames", many, true},
        {"bad header", QByteArray("GIF89a\xff\xff\xff\xff") + QByteArray(40, '\0'), false},
        {"cut after the header", single.left(13), false},
    };
    for (const Case& c : cases) {
        const QImage img = image::decode(c.data);
        EXPECT_EQ(!img.isNull(), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(img.size(), QSize(8, 8)) << c.name;
            EXPECT_EQ(img.pixelColor(3, 3), QColor(Qt::green)) << c.name;
        }
    }
}

} // namespace
} // namespace kl::test
